/*
 * Stores database logons as subkeys of one registry-style key, each holding a user, a database, a
 * password handed to SecretStore and a mode, and keeps the last-logon pair on the parent key. Each
 * function opens its own local Registry, whose destructor saves the file when it wrote. Two pure
 * helpers turn version text into a number and build the session date-format statement.
 */
#include "core/logonstore.h"

#include "core/registry.h"
#include "core/secretstore.h"
#include "core/settings.h"

#include <QStringList>

namespace LogonStore {

// The leading backslash makes this path absolute, whatever key a cursor has open.
const QString kDatabaseKey = QStringLiteral("\\Software\\Corvane\\RU8Z\\DATABASE");

QList<LogonEntry> entries()
{
    QList<LogonEntry> list;
    Registry reg;
    // No key yet means an empty list, not an error.
    if (!reg.openKey(kDatabaseKey, false))
        return list;
    const QStringList keys = reg.keyNames();
    for (const QString &key : keys) {
        Registry sub;
        if (!sub.openKey(kDatabaseKey + u'\\' + key, false))
            continue;
        LogonEntry e;
        e.user = sub.readString(QStringLiteral("UserID"));
        // Value names match without regard to case, so "DataBase" here reads what save writes as
        // "Database".
        e.database = sub.readString(QStringLiteral("DataBase"));
        // The stored text goes to SecretStore::load to get the clear password back.
        e.password = SecretStore::load(sub.readString(QStringLiteral("Password")));
        e.mode = sub.readInteger(QStringLiteral("Mode"), 0);
        e.key = key;
        list.append(e);
    }
    return list;
}

// Returns true as soon as the key exists, even when both values are absent; they then come back as
// readString's default.
bool lastLogon(QString &user, QString &database)
{
    Registry reg;
    if (!reg.openKey(kDatabaseKey, false))
        return false;
    user = reg.readString(QStringLiteral("UserID"));
    database = reg.readString(QStringLiteral("Database"));
    return true;
}

void setLastLogon(const QString &user, const QString &database)
{
    Registry reg;
    // Creates the key if needed; the writes reach the file when reg goes out of scope.
    if (!reg.openKey(kDatabaseKey, true))
        return;
    reg.writeString(QStringLiteral("UserID"), user);
    reg.writeString(QStringLiteral("Database"), database);
}

bool samePair(const QString &user1, const QString &db1, const QString &user2, const QString &db2)
{
    // Both parts are trimmed and compared without case, so " u1 " with "ORCL" matches "U1" with
    // "orcl".
    return user1.trimmed().compare(user2.trimmed(), Qt::CaseInsensitive) == 0 &&
           db1.trimmed().compare(db2.trimmed(), Qt::CaseInsensitive) == 0;
}

QString save(const LogonEntry &entry, const QList<LogonEntry> &known)
{
    QString key;
    // The last matching entry in `known` wins; the list is used as given, not read again.
    for (const LogonEntry &e : known)
        if (samePair(e.user, e.database, entry.user, entry.database))
            key = e.key;
    Registry reg;
    if (key.isEmpty()) {
        // Takes the first free name: with DB0 and DB1 present the loop stops at DB2.
        for (int n = 0;; ++n) {
            key = QStringLiteral("DB") + QString::number(n);
            if (!reg.keyExists(kDatabaseKey + u'\\' + key))
                break;
        }
    }
    // An existing entry is overwritten in place with all four values.
    if (!reg.openKey(kDatabaseKey + u'\\' + key, true))
        return QString();
    reg.writeString(QStringLiteral("UserID"), entry.user);
    reg.writeString(QStringLiteral("Database"), entry.database);
    // The secret is filed under "DATABASE/" plus the key, for example DATABASE/DB2, and whatever
    // store returns is kept as the Password value.
    reg.writeString(QStringLiteral("Password"),
                    SecretStore::store(QStringLiteral("DATABASE/") + key, entry.password));
    reg.writeInteger(QStringLiteral("Mode"), entry.mode);
    return key;
}

// Releases the stored secret first, then deletes the key with its values; when the key cannot be
// opened, the forget is skipped.
void remove(const QString &key)
{
    Registry reg;
    if (Registry sub; sub.openKey(kDatabaseKey + u'\\' + key, false))
        SecretStore::forget(sub.readString(QStringLiteral("Password")));
    reg.deleteKey(kDatabaseKey + u'\\' + key);
}

} // namespace LogonStore

// Only the first three dot parts count: "19.3.0.0.0" gives 19*10000 + 3*100 + 0 = 190300, while
// "11.2" and "11.x.0" give 999999.
int serverVersionFromText(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() < 3)
        return 999999;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return 999999;
    }
    return v[0] * 10000 + v[1] * 100 + v[2];
}

QString sessionDateFormatStatement(int defaultDateFormat, const QString &dateFormat,
                                   const QString &timeFormat)
{
    // Doubles every single quote and wraps the result, so YYYY'x becomes 'YYYY''x'.
    auto quote = [](QString s) { return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\''; };
    // Case 1 appends the converted time format after a space, case 2 uses the date format alone,
    // and any other value yields an empty string, meaning no statement.
    switch (defaultDateFormat) {
    case 1:
        return QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = ") +
               quote(dateFormat + u' ' + oracleTimeFormat(timeFormat));
    case 2:
        return QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = ") + quote(dateFormat);
    default:
        return QString();
    }
}
