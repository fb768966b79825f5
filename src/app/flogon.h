// The logon dialog and the logon entry operation: stored connection list, the
// dialog's checks, and the retry with the same values after a failed connect.
#pragma once

#include "core/dbconnection.h"
#include "core/logonstore.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TvxComboBox;
class TvxListView;
class TvxStrEdit;

class TfrmLogon : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLogon(const QStringList &serviceNames, QWidget *parent = nullptr);

    // Steps 1 and 2 of the logon entry: fields from the request or the last logon,
    // the list from the registry, a matching stored entry's password and mode.
    void prepare(const LogonRequest &request);
    LogonRequest values() const;
    bool saveRequested() const;
    const QList<LogonEntry> &entries() const { return m_entries; }
    // True when a stored entry for the user and database supplied the password.
    bool passwordFromStore() const { return m_passwordFromStore; }

    // "接続": trims the fields and checks them; accepts the dialog when they pass.
    void connectClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList();
    void rowSelected();
    void deleteSelected();
    void updateActions();
    void applyMatchingEntry();

    TvxListView *m_list;
    TvxStrEdit *m_user;
    TvxStrEdit *m_password;
    TvxComboBox *m_database;
    QComboBox *m_mode;
    QCheckBox *m_save;
    QAction *m_actOk;
    QAction *m_actDel;
    QList<LogonEntry> m_entries;
    bool m_passwordFromStore = false;
};

// Establishes the connection for a request; throws on failure (EAbort: silently).
// It may change the password (an expired one replaced while logging on), which is
// then what the stored entry keeps.
using LogonConnector = std::function<void(LogonRequest &)>;

// The logon entry operation. Returns true when a connection was made; on a failed
// connect the error is shown and the dialog opens again with the same values.
bool runLogon(QWidget *parent, LogonRequest request, const QStringList &serviceNames,
              const LogonConnector &connect);
