/*
 * Builds a modal dialog for choosing one statistics operation, runs it through the injected Runner
 * without closing, and reports the outcome. The constructor lays out six mutually exclusive kind
 * radios, a sample size with a rows/percent pair, a cascade check and a result grid. It also wires
 * enabling so only the controls belonging to the current choice are active. options() reads the
 * controls into an AnalyzeOptions record, and start() passes that record to the Runner and shows
 * any exception. On success start() shows a message for the choice, filling the grid only for the
 * chained-rows listing.
 */
#include "browser/fanalyze.h"

#include "app/vxerror.h"
#include "ui/msgbox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Creates a named radio button under `parent` without adding it to a layout or group; callers do
// both.
QRadioButton *radio(QWidget *parent, const char *name, const QString &text)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

} // namespace

TfrmAnalyze::TfrmAnalyze(Runner run, QWidget *parent) : QDialog(parent), m_run(std::move(run))
{
    setObjectName(QStringLiteral("frmAnalyze"));
    setWindowTitle(QStringLiteral("統計情報"));
    setProperty("helpContext", 20900);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *choices = new QGroupBox(this);
    auto *choiceLayout = new QVBoxLayout(choices);
    m_rdoCompute = radio(choices, "rdoCompute", QStringLiteral("正確な統計を収集する"));
    m_rdoEstimate = radio(choices, "rdoEstimate", QStringLiteral("推定の統計を収集する"));
    auto *sampleRow = new QHBoxLayout;
    // The sample size stays text; options() passes it on without parsing it.
    m_txtSample = new QLineEdit(QStringLiteral("1024"), choices);
    m_txtSample->setObjectName(QStringLiteral("txtSample"));
    m_rdoRows = radio(choices, "rdoRows", QStringLiteral("行"));
    m_rdoPercent = radio(choices, "rdoPercent", QStringLiteral("％"));
    // A separate exclusive group keeps rows/percent apart from the six kind radios; all of them
    // share the same group box as parent, and the groups take over exclusivity from that shared
    // parent.
    auto *units = new QButtonGroup(this);
    units->addButton(m_rdoRows);
    units->addButton(m_rdoPercent);
    m_rdoRows->setChecked(true);
    sampleRow->addSpacing(20);
    sampleRow->addWidget(m_txtSample);
    sampleRow->addWidget(m_rdoRows);
    sampleRow->addWidget(m_rdoPercent);
    m_rdoDelete = radio(choices, "rdoDelete", QStringLiteral("統計情報を削除する"));
    m_rdoValidate = radio(choices, "rdoValidate", QStringLiteral("構造のチェックを行う"));
    m_chkCascade = new QCheckBox(QStringLiteral("従属オブジェクトも対象にする"), choices);
    m_chkCascade->setObjectName(QStringLiteral("chkCascade"));
    m_rdoChained = radio(choices, "rdoChained", QStringLiteral("移行行・連鎖行を表示する"));
    m_rdoRef = radio(choices, "rdoRef", QStringLiteral("表中の REF の妥当性検査を行う"));
    auto *kinds = new QButtonGroup(this);
    for (QRadioButton *r :
         {m_rdoCompute, m_rdoEstimate, m_rdoDelete, m_rdoValidate, m_rdoChained, m_rdoRef})
        kinds->addButton(r);
    // Compute is the initial choice, and options() also falls back to it when no other kind radio
    // is checked.
    m_rdoCompute->setChecked(true);
    choiceLayout->addWidget(m_rdoCompute);
    choiceLayout->addWidget(m_rdoEstimate);
    choiceLayout->addLayout(sampleRow);
    choiceLayout->addWidget(m_rdoDelete);
    choiceLayout->addWidget(m_rdoValidate);
    auto *cascadeRow = new QHBoxLayout;
    cascadeRow->addSpacing(20);
    cascadeRow->addWidget(m_chkCascade);
    choiceLayout->addLayout(cascadeRow);
    choiceLayout->addWidget(m_rdoChained);
    choiceLayout->addWidget(m_rdoRef);
    layout->addWidget(choices);

    m_grdChained = new QTableWidget(this);
    m_grdChained->setObjectName(QStringLiteral("grdChained"));
    m_grdChained->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grdChained);

    auto *buttons = new QHBoxLayout;
    m_btnStart = new QPushButton(QStringLiteral("開始"), this);
    m_btnStart->setObjectName(QStringLiteral("btnStart"));
    m_btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);

    // buttonToggled fires for the radio turned off and for the one turned on; updateEnabling reads
    // the current state, so the double call does no harm.
    connect(kinds, &QButtonGroup::buttonToggled, this, [this] { updateEnabling(); });
    // Switching to percent rewrites the sample text through ObjectOps::clampPercent; switching
    // back to rows leaves the text as it is.
    connect(m_rdoPercent, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_txtSample->setText(ObjectOps::clampPercent(m_txtSample->text()));
    });
    connect(m_btnStart, &QPushButton::clicked, this, &TfrmAnalyze::start);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // One call now so the starting state matches Compute: the sample controls and the cascade
    // check begin disabled.
    updateEnabling();
}

void TfrmAnalyze::updateEnabling()
{
    // The sample and unit controls follow the Estimate choice; the cascade check follows Validate
    // alone.
    const bool estimate = m_rdoEstimate->isChecked();
    m_txtSample->setEnabled(estimate);
    m_rdoRows->setEnabled(estimate);
    m_rdoPercent->setEnabled(estimate);
    m_chkCascade->setEnabled(m_rdoValidate->isChecked());
}

ObjectOps::AnalyzeOptions TfrmAnalyze::options() const
{
    using ObjectOps::AnalyzeChoice;
    ObjectOps::AnalyzeOptions o;
    // Radios are tested in a fixed order and Compute is the remaining case; the exclusive group
    // lets only one be checked.
    o.choice = m_rdoEstimate->isChecked()   ? AnalyzeChoice::Estimate
               : m_rdoDelete->isChecked()   ? AnalyzeChoice::Delete
               : m_rdoValidate->isChecked() ? AnalyzeChoice::Validate
               : m_rdoChained->isChecked()  ? AnalyzeChoice::ListChained
               : m_rdoRef->isChecked()      ? AnalyzeChoice::ValidateRef
                                            : AnalyzeChoice::Compute;
    // Sample, unit and cascade values are copied whatever the choice; the runner decides which
    // ones it uses.
    o.sampleSize = m_txtSample->text();
    o.percent = m_rdoPercent->isChecked();
    o.cascade = m_chkCascade->isChecked();
    return o;
}

void TfrmAnalyze::start()
{
    using ObjectOps::AnalyzeChoice;
    const ObjectOps::AnalyzeOptions o = options();
    QList<QStringList> rows;
    // The runner throws on the first error; the message is shown and the dialog stays open with
    // the grid unchanged.
    try {
        rows = m_run(o);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    // Reached only after a successful run; each choice gets its own completion message.
    switch (o.choice) {
    case AnalyzeChoice::Compute:
    case AnalyzeChoice::Estimate:
        MsgBox(QStringLiteral("統計情報の収集が完了しました。"), VxMb::IconInformation);
        break;
    case AnalyzeChoice::Delete:
        MsgBox(QStringLiteral("統計情報を削除しました。"), VxMb::IconInformation);
        break;
    case AnalyzeChoice::ValidateRef:
        MsgBox(QStringLiteral("表中の REF の妥当性検査を完了しました。"), VxMb::IconInformation);
        break;
    case AnalyzeChoice::Validate:
        MsgBox(QStringLiteral("構造チェックを完了しました。"), VxMb::IconInformation);
        break;
    case AnalyzeChoice::ListChained:
        MsgBox(QStringLiteral("連鎖行チェックを完了しました。"), VxMb::IconInformation);
        // The grid is rebuilt from the rows: rows[0] gives the headers and the column count, the
        // rest become data. Example: three rows of two cells give two columns and two data rows.
        m_grdChained->clear();
        m_grdChained->setColumnCount(rows.isEmpty() ? 0 : int(rows.first().size()));
        // The header row is not counted; an empty result leaves a grid with no rows or columns.
        m_grdChained->setRowCount(rows.isEmpty() ? 0 : int(rows.size() - 1));
        if (!rows.isEmpty())
            m_grdChained->setHorizontalHeaderLabels(rows.first());
        // Data row r goes to grid row r - 1 because row 0 of the result is the header.
        for (int r = 1; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                m_grdChained->setItem(r - 1, c, new QTableWidgetItem(rows[r][c]));
        break;
    }
}
