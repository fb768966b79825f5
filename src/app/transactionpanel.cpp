/*
 * Shows in a status-bar side panel whether the current connection's session holds an open
 * transaction, and asks at log-off or exit what to do with one. Each statement of a watched
 * connection restarts a single-shot timer with zero interval, so a burst of statements leads to
 * one refresh once the event loop runs. refresh asks the current connection, starts watching it
 * and sets the label. decideOpenTransaction asks a three-button question and then commits or rolls
 * back.
 */
#include "app/transactionpanel.h"

#include "app/vxerror.h"
#include "core/dbconnection.h"
#include "core/settings.h"
#include "ui/msgbox.h"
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
    // Qt::UniqueConnection keeps the repeated watch calls, one on every refresh, from connecting
    // the same signal more than once.
    connect(db, &DbConnection::statementExecuted, this, &TvxTransactionPanel::refreshLater,
            Qt::UniqueConnection);
}

void TvxTransactionPanel::refreshLater()
{
    m_pending.start();
}

void TvxTransactionPanel::refresh()
{
    // Stopping the timer keeps a direct call from being followed by a second, queued refresh.
    m_pending.stop();
    bool open = false;
    VxConnection *current = m_current ? m_current() : nullptr;
    DbConnection *db = current ? current->services() : nullptr;
    // The current connection is the one whose statements matter to the panel.
    watch(current);
    if (db && !db->isClosed()) {
        try {
            open = db->hasOpenTransaction();
        } catch (const std::exception &) {
            // A broken session or a server without the package: nothing to show.
        }
    }
    // A failed question leaves open false, so the panel is cleared rather than left showing an old
    // state.
    m_label->setText(open ? openText() : QString());
}

QString openTransactionQuestion(const VxConnection *connection)
{
    return QStringLiteral("データベース [ ") + connection->displayName() +
           QStringLiteral(" ] のトランザクションが確定していません。");
}

QStringList openTransactionButtons()
{
    return {QStringLiteral("コミット"), QStringLiteral("ロールバック"),
            QStringLiteral("キャンセル")};
}

bool decideOpenTransaction(VxConnection *connection)
{
    // With the setting off, or with no connection, there is nothing to ask and closing goes ahead.
    if (!Settings::instance().AskTransaction || !connection)
        return true;
    DbConnection *db = connection->services();
    if (!db || db->isClosed())
        return true;
    bool open = false;
    try {
        open = db->hasOpenTransaction();
    } catch (const std::exception &) {
        // A session that cannot answer has nothing left to decide.
        return true;
    }
    if (!open)
        return true;
    const int answer =
        MsgBoxButtons(openTransactionQuestion(connection), VxMb::YesNoCancel | VxMb::IconQuestion,
                      openTransactionButtons());
    // The buttons commit, roll back and cancel map to Yes, No and Cancel; any other answer, such
    // as cancel or closing the box, keeps the connection open.
    if (answer != VxMb::IdYes && answer != VxMb::IdNo)
        return false;
    try {
        answer == VxMb::IdYes ? connection->commit() : connection->rollback();
    } catch (const std::exception &error) {
        ShowException(error);
        return false;
    }
    return true;
}
