#pragma once

// The status bar panel that tells whether the current connection's main session holds
// an open transaction. Open transactions end with their sessions (committed at a
// normal log-off), so the user sees here what a log-off or exit will commit. The
// server is asked after the program's own statements, commits and rollbacks, and when
// another connection becomes the current one; requests that arrive together are
// answered by one question to the server once the event loop runs again.

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLabel;
class TvxStatusBar;
class VxConnection;

// Log-off and exit: with the setting AskTransaction on and an open transaction on the
// connection's main session, asks whether to commit or roll it back and sends COMMIT or
// ROLLBACK. False when the user cancels or the statement fails (its error is shown):
// the connection and the program stay open. Without the setting the transaction ends
// with the session, unasked.
bool decideOpenTransaction(VxConnection *connection);
QString openTransactionQuestion(const VxConnection *connection);
// The buttons of the question, in their order: commit, roll back, cancel.
QStringList openTransactionButtons();

class TvxTransactionPanel : public QObject
{
    Q_OBJECT
public:
    using CurrentConnection = std::function<VxConnection *()>;
    TvxTransactionPanel(TvxStatusBar *bar, CurrentConnection current, QObject *parent = nullptr);

    // The panel's text while a transaction is open; empty otherwise.
    static QString openText();
    QLabel *label() const { return m_label; }

    // Follows the statements of a connection (a connection without a server session
    // has none to follow); refresh() follows the current one.
    void watch(VxConnection *connection);
    // Asks the server once the event loop runs again.
    void refreshLater();
    // Asks the server now; a server that cannot answer leaves the panel empty.
    void refresh();

private:
    QLabel *m_label;
    CurrentConnection m_current;
    QTimer m_pending;
};
