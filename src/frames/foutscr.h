#pragma once

// The script output options: where the scripts of an output run go, the name table of
// the connection's database, and what the scripts hold (the "TEXTOUT" settings).

#include <QDialog>
#include <QString>

#include <functional>

class OptionRadioGroup;
class QCheckBox;
class QLineEdit;
class TvxFillingComboBox;
class QPushButton;
class VxConnection;

class TfrmOutputScript : public QDialog
{
    Q_OBJECT
public:
    // The connection's name table window; set by whoever provides it ("設定").
    using NameTableOpener = std::function<void(VxConnection *connection, QWidget *parent)>;
    static void setNameTableOpener(NameTableOpener opener);

    // False when cancelled; otherwise the output path and the name table text (empty for
    // none), with the settings taken from the dialog.
    static bool Execute(VxConnection *connection, QString &path, QString &nameTable);

    explicit TfrmOutputScript(VxConnection *connection, QWidget *parent = nullptr);

    QString path() const;
    QString nameTable() const;

    // The buttons' work.
    void browse();
    void editNameTable();
    void accept() override;

private:
    void loadFromSettings();
    void storeToSettings();
    void updateEnabling();
    QString serverName() const;

    VxConnection *m_connection;
    QCheckBox *m_chkOneScript, *m_chkDir;
    TvxFillingComboBox *m_cmbNameTable;
    QPushButton *m_btnNameTable;
    QLineEdit *m_txtDir;
    QPushButton *m_btnDialog;
    OptionRadioGroup *m_rdoOwner;
    QCheckBox *m_chkIndex, *m_chkInsert;
    OptionRadioGroup *m_rdoInsert;
    QCheckBox *m_chkListPct, *m_chkListTrn, *m_chkListTBS, *m_chkListStorage, *m_chkListCacheLog;
    QCheckBox *m_chkListViewCol, *m_chkListViewForce, *m_chkGrant;
    OptionRadioGroup *m_rdoGrant;
    QCheckBox *m_chkNullLine;
    QPushButton *m_btnOk, *m_btnCancel;
    QString m_path;
};
