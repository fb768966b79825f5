/*
 * A window with an SQL text box and an 実行 button above a TfraData result frame in a vertical
 * splitter; run sets the box's text as the frame's base SQL and requeries it inside RunReported.
 */
#include "frames/fqueryres.h"

#include "app/vxerror.h"
#include "frames/rdata.h"
#include "oracle/ociquery.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TfrmQueryResult::TfrmQueryResult(const QString &databaseName, QWidget *parent)
    : QWidget(parent), m_sql(new QPlainTextEdit(this)),
      m_exec(new QPushButton(QStringLiteral("実行"), this)), m_frame(new TfraData(this))
{
    setObjectName(QStringLiteral("frmQueryResult"));
    setWindowTitle(QStringLiteral("クエリ結果"));
    m_sql->setObjectName(QStringLiteral("txtSQL"));
    m_exec->setObjectName(QStringLiteral("btnExec"));
    // The frame's query is bound to the database name given to the constructor before any SQL is
    // set.
    m_frame->qryData()->SetDatabaseName(databaseName);
    m_frame->OutputName = QStringLiteral("SQL");

    auto *top = new QWidget(this);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_sql, 1);
    row->addWidget(m_exec, 0, Qt::AlignTop);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(m_frame);
    // The result frame gets any extra height when the splitter grows.
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(split);
    connect(m_exec, &QPushButton::clicked, this, [this] { run(); });
    resize(800, 500);
}

void TfrmQueryResult::setSQL(const QString &text)
{
    m_sql->setPlainText(text);
}

void TfrmQueryResult::run()
{
    // The SQL must be set before Requery, since Requery runs the frame's base SQL.
    RunReported([&] {
        m_frame->SetBaseSQL(m_sql->toPlainText());
        m_frame->Requery();
    });
}
