#include "app/transactionpanel.h"

#include "core/dbconnection.h"
#include "ui/statusbar.h"

#include <QLabel>

TvxTransactionPanel::TvxTransactionPanel(TvxStatusBar *bar, CurrentConnection current,
                                         QObject *parent)
    : QObject(parent), m_label(bar->addSidePanel(QStringLiteral("pnlTransaction"))),
      m_current(std::move(current))
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &TvxTransactionPanel::refresh);
}

QString TvxTransactionPanel::openText()
{
    return QStringLiteral("トランザクション実行中");
}

void TvxTransactionPanel::watch(VxConnection *connection)
{
    DbConnection *db = connection ? connection->services() : nullptr;
    if (!db)
        return;
    connect(db, &DbConnection::statementExecuted, this, &TvxTransactionPanel::refreshLater,
            Qt::UniqueConnection);
}

void TvxTransactionPanel::refreshLater()
{
    m_pending.start();
}

void TvxTransactionPanel::refresh()
{
    m_pending.stop();
    bool open = false;
    VxConnection *current = m_current ? m_current() : nullptr;
    DbConnection *db = current ? current->services() : nullptr;
    if (db && !db->isClosed()) {
        try {
            open = db->hasOpenTransaction();
        } catch (const std::exception &) {
            // A broken session or a server without the package: nothing to show.
        }
    }
    m_label->setText(open ? openText() : QString());
}
