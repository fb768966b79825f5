// The statistics dialog: the ANALYZE choice for the browser's selection, run without
// closing the dialog.
#pragma once

#include "browser/objectops.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TfrmAnalyze : public QDialog
{
    Q_OBJECT
public:
    // `run` applies the choice to the selection and throws on the first error; it
    // returns the rows of CHAINED_ROWS for the chained-rows choice (header first).
    using Runner = std::function<QList<QStringList>(const ObjectOps::AnalyzeOptions &)>;
    TfrmAnalyze(Runner run, QWidget *parent = nullptr);

    ObjectOps::AnalyzeOptions options() const;
    // "開始": runs, shows the closing message or the error.
    void start();

private:
    void updateEnabling();

    Runner m_run;
    QRadioButton *m_rdoCompute, *m_rdoEstimate, *m_rdoDelete, *m_rdoValidate, *m_rdoChained,
        *m_rdoRef;
    QLineEdit *m_txtSample;
    QRadioButton *m_rdoRows, *m_rdoPercent;
    QCheckBox *m_chkCascade;
    QTableWidget *m_grdChained;
    QPushButton *m_btnStart, *m_btnCancel;
};
