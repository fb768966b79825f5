#pragma once

// The dialog "EXCEL出力(定義書)": the file and the report definition of a table or view
// report.

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;

class TfrmXlsExec : public QDialog
{
    Q_OBJECT
public:
    // reportType: 1 table, 2 view; the list holds the definitions of that type.
    TfrmXlsExec(int reportType, const QString &defaultFile, QWidget *parent = nullptr);

    // "開始": a definition must be chosen; an existing file asks before it is
    // overwritten. False keeps the dialog.
    bool start();
    QString definitionName() const;
    QString fileName() const;

    // Tests drive the dialog instead of showing it; true stands for OK.
    using Hook = std::function<bool(TfrmXlsExec &dialog)>;
    static void setHook(Hook hook);
    // Shows the dialog; the chosen definition (empty when cancelled) and file.
    static QString Choose(int reportType, const QString &defaultFile, QString *file,
                          QWidget *parent = nullptr);

private:
    QLineEdit *m_file;
    QComboBox *m_definition;
};

// The table and view windows' "Excel出力(&E)": the dialog, the report, and
// "ファイルが出力されました。". Errors are shown.
class VxConnection;
void RunDefinitionReportDialog(VxConnection &connection, int typeCode, const QString &owner,
                               const QString &name, QWidget *parent);
