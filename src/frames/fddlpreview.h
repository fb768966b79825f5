#pragma once

// The preview of a generated DDL script: shows it, saves it to a file, and asks whether
// to run it.

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;
class TvxEditor;

class TfrmDDLPreview : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *kPlacementKey = "SQLPREVIEW";

    TfrmDDLPreview(const QString &owner, const QString &name, QWidget *parent = nullptr);

    // True when the script is to run; it then holds the dialog's text. With the setting
    // ShowDDL off nothing is shown and the answer is true.
    static bool Preview(QStringList &script, const QString &owner, const QString &name);

    void setScript(const QStringList &script);
    QStringList script() const;
    // Asks for a file and writes the text to it (UTF-8); the dialog stays open.
    void saveScript();

protected:
    void done(int result) override;

private:
    QString m_owner, m_name;
    TvxEditor *m_txtLog;
    QCheckBox *m_chkModifySource;
    QPushButton *m_btnOK, *m_btnCancel, *m_btnSave;
};
