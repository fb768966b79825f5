// The stored connection list under "\Software\Corvane\RU8Z\DATABASE" and the
// pure pieces of the connecting steps (version text, date format statement).
#pragma once

#include <QList>
#include <QString>

class Settings;

struct LogonEntry
{
    QString user;
    QString database;
    QString password; // in clear
    int mode = 0;     // 0 NORMAL, 1 SYSDBA, 2 SYSOPER
    QString key;      // subkey name, e.g. "DB0"
};

namespace LogonStore {

extern const QString kDatabaseKey;

// Every entry that can be opened, in registry order.
QList<LogonEntry> entries();
// The last successful logon ("UserID", "Database" of the DATABASE key).
bool lastLogon(QString &user, QString &database);
void setLastLogon(const QString &user, const QString &database);
// Saves the pair: updates the entry with the same user and database (trimmed,
// without regard to case) or creates the first free "DB"+n. Returns the key.
QString save(const LogonEntry &entry, const QList<LogonEntry> &known);
void remove(const QString &key);
// True when the two pairs name the same entry.
bool samePair(const QString &user1, const QString &db1, const QString &user2, const QString &db2);

} // namespace LogonStore

// Server version number from the text of PRODUCT_COMPONENT_VERSION.VERSION:
// major * 10000 + minor * 100 + release; 999999 when a piece is missing or not a number.
int serverVersionFromText(const QString &text);
// The ALTER SESSION statement for the session date format, or empty for none.
QString sessionDateFormatStatement(int defaultDateFormat, const QString &dateFormat,
                                   const QString &timeFormat);
