// The full-text search dialog: what to look for and in which objects. The browser
// runs the search.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmGrep : public QDialog
{
    Q_OBJECT
public:
    enum Scope { Selected = 0, Listed = 1, Relisted = 2, All = 3 };
    TfrmGrep(const QString &text, bool hasSelection, QWidget *parent = nullptr);

    QString text() const;
    Scope scope() const;
    bool caseSensitive() const;
    // "開始": an empty text is refused with a message, else the dialog is accepted.
    void start();

private:
    QLineEdit *m_txtFind;
    QRadioButton *m_rdoScope[4];
    QCheckBox *m_chkCase;
    QPushButton *m_btnStart, *m_btnCancel;
};
