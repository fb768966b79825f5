/*
 * Turns table names typed by the user into checked Oracle names, keeps one "server=table" line per
 * database in a setting text, and builds the statements that check, create and fill a name table.
 * Editor ties these together. loadSetting splits the stored line into the owner and name fields.
 * reload closes the view and reopens it with the select statement. registerTable validates the
 * names, reloads, sorts out the server errors for a missing table or column, offers a creation,
 * stores the setting line and then offers the initial rows. m_open records whether the view was
 * opened, and insertInitialData needs it.
 */
#include "frames/nametable.h"

#include "core/dbconnection.h"
#include "core/settings.h"
#include "core/vxtext.h"
#include "oracle/ociintf.h"
#include "oracle/ociquery.h"
#include "ui/msgbox.h"

namespace VxNameTable {

namespace {
// The limit applies to quoted and unquoted parts alike, counted without the quotes; a 31-character
// name is refused.
constexpr int kMaxNameLength = 30;

// Only these four characters are skipped; any other whitespace counts as text and ends parsing
// with a "cannot be read" reason.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// QChar::isLetterOrNumber accepts non-ASCII letters and digits as well.
bool identifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Reads an identifier at pos (blanks before it skipped); pos ends after it.
std::optional<QString> readIdentifier(const QString &text, qsizetype &pos, QString *why)
{
    // Stores the reason only when the caller gave a pointer, and returns an empty result, so each
    // failure fits in one statement.
    auto fail = [why](const QString &reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos >= text.size())
        return fail(QStringLiteral("名前がありません。"));
    QString part;
    // A quoted part ends at the next quote character; its case is kept and the quotes are not part
    // of the result.
    if (text[pos] == u'"') {
        const qsizetype close = text.indexOf(u'"', pos + 1);
        if (close < 0)
            return fail(QStringLiteral("引用符が閉じていません。"));
        part = text.mid(pos + 1, close - pos - 1);
        pos = close + 1;
        if (part.isEmpty())
            return fail(QStringLiteral("空の名前は使えません。"));
    } else {
        const qsizetype start = pos;
        // An unquoted part must start with a letter, so text starting with a digit or "_" fails,
        // with the rest of the text shown in the reason.
        if (!text[pos].isLetter())
            return fail(QStringLiteral("名前は英字で始めて下さい: %1").arg(text.mid(start)));
        while (pos < text.size() && identifierChar(text[pos]))
            ++pos;
        // Upper-casing comes before the reserved-word check, so "select" is refused as "SELECT"
        // is; quoted parts skip that check.
        part = text.mid(start, pos - start).toUpper();
        if (isSqlReservedWord(part))
            return fail(QStringLiteral("予約語は名前に使えません: %1").arg(part));
    }
    if (part.size() > kMaxNameLength)
        return fail(QStringLiteral("名前が長すぎます: %1").arg(part));
    return part;
}

void skipBlanks(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}
} // namespace

QString OracleName::sqlName() const
{
    if (owner.isEmpty() || owner == QLatin1String("PUBLIC"))
        return QuoteName(name, false);
    return QuoteName(owner, false) + u'.' + QuoteName(name, false);
}

std::optional<QString> parseIdentifier(const QString &text, QString *why)
{
    // Blanks may surround the identifier; any other leftover text fails. For "HR.T" the identifier
    // HR is read, the "." remains, and the text is refused.
    qsizetype pos = 0;
    std::optional<QString> part = readIdentifier(text, pos, why);
    if (!part)
        return std::nullopt;
    skipBlanks(text, pos);
    if (pos < text.size()) {
        if (why)
            *why = QStringLiteral("名前として読めません: %1").arg(text.trimmed());
        return std::nullopt;
    }
    return part;
}

std::optional<OracleName> parseName(const QString &text, QString *why)
{
    qsizetype pos = 0;
    std::optional<QString> first = readIdentifier(text, pos, why);
    if (!first)
        return std::nullopt;
    skipBlanks(text, pos);
    OracleName result;
    // A "." after the first part, with blanks allowed around it, makes that part the owner. For '
    // hr . "Tab" ' the result is owner HR and name Tab.
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        std::optional<QString> second = readIdentifier(text, pos, why);
        if (!second)
            return std::nullopt;
        skipBlanks(text, pos);
        result.owner = *first;
        result.name = *second;
    } else {
        result.name = *first;
    }
    if (pos < text.size()) {
        if (why)
            *why = QStringLiteral("名前として読めません: %1").arg(text.trimmed());
        return std::nullopt;
    }
    return result;
}

void splitTyped(const QString &text, QString &owner, QString &name)
{
    bool quoted = false;
    // Each quote toggles the quoted state, so a "." inside quotes does not split. For "A.B".T the
    // owner is "A.B" (quotes kept) and the name is T, both as typed.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == u'.' && !quoted) {
            owner = text.left(i);
            name = text.mid(i + 1);
            return;
        }
    }
    // Without an outside ".", the owner is cleared and the whole text is the name.
    owner.clear();
    name = text;
}

namespace {
QStringList settingLines(const QString &setting)
{
    QString text = setting;
    // CRLF is normalised to LF, and the single empty piece left by a final line end is dropped.
    // "A=X\r\nB=Y\r\n" gives the lines A=X and B=Y.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

qsizetype lineOf(const QStringList &lines, const QString &server)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        // The key is the text before the first "=", compared without regard to case; lines without
        // "=" never match, and the first match wins.
        if (eq >= 0 && lines[i].left(eq).compare(server, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

QString tableFor(const QString &setting, const QString &server)
{
    const QStringList lines = settingLines(setting);
    const qsizetype i = lineOf(lines, server);
    // Returns the text after the first "=", or an empty string when the server has no line.
    // "ORCL=HR.T" with server "orcl" gives HR.T.
    return i < 0 ? QString() : lines[i].mid(lines[i].indexOf(u'=') + 1);
}

QString withTable(const QString &setting, const QString &server, const QString &table)
{
    QStringList lines = settingLines(setting);
    const qsizetype i = lineOf(lines, server);
    if (table.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
    } else if (i >= 0) {
        // An existing line is rewritten with the server spelled as passed in; an unknown server
        // gets a new line at the end.
        lines[i] = server + u'=' + table;
    } else {
        lines << server + u'=' + table;
    }
    // Lines are joined with CRLF plus a final CRLF, which settingLines reads back unchanged; with
    // no lines left the setting becomes empty.
    return lines.isEmpty() ? QString() : lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString checkSql(const OracleName &table)
{
    // Selecting the four columns makes a missing table or column surface as a server error, which
    // registerTable and checkTableText act on.
    return QStringLiteral("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, SCRIPT_NAME FROM ") +
           table.sqlName();
}

QString createTableSql(const OracleName &table)
{
    // Always writes owner.name, so the caller must supply an owner.
    return QStringLiteral("CREATE TABLE ") + QuoteName(table.owner, false) + u'.' +
           QuoteName(table.name, false) +
           QStringLiteral("(  OWNER       VARCHAR2(30),  OBJECT_NAME VARCHAR2(30),  OBJECT_TYPE "
                          "VARCHAR2(30),  SCRIPT_NAME VARCHAR2(50))");
}

QStringList initialDataBlock(const OracleName &table, bool allObjects, const QString &userName)
{
    // DECODE adds "B.SQL" for package and type bodies and ".SQL" for everything else, after the
    // object name.
    const QString scriptName =
        QStringLiteral("OBJECT_NAME || DECODE(OBJECT_TYPE, 'PACKAGE BODY', 'B.SQL', "
                       "'TYPE BODY', 'B.SQL', '.SQL') SCRIPT_NAME");
    // For the user's own objects the owner column is the quoted user name as a literal, because
    // USER_OBJECTS has no owner column.
    const QString cursor =
        allObjects ? QStringLiteral("  CURSOR CDATA IS SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, ") +
                         scriptName + QStringLiteral(" FROM ALL_OBJECTS;")
                   : QStringLiteral("  CURSOR CDATA IS SELECT ") + QuoteStr(userName) +
                         QStringLiteral(" OWNER, OBJECT_NAME, OBJECT_TYPE, ") + scriptName +
                         QStringLiteral(" FROM USER_OBJECTS;");
    return {QStringLiteral("DECLARE"),
            cursor,
            QStringLiteral("BEGIN"),
            QStringLiteral("  FOR RDATA IN CDATA LOOP"),
            QStringLiteral("    BEGIN"),
            QStringLiteral("      INSERT INTO ") + table.sqlName(),
            QStringLiteral("        VALUES(RDATA.OWNER, RDATA.OBJECT_NAME, RDATA.OBJECT_TYPE, "
                           "RDATA.SCRIPT_NAME);"),
            QStringLiteral("    END;"),
            QStringLiteral("  END LOOP;"),
            QStringLiteral("END;")};
}

QString checkTableText(DbConnection &connection, const QString &text)
{
    if (text.trimmed().isEmpty())
        return QString();
    QString why;
    const std::optional<OracleName> table = parseName(text, &why);
    if (!table)
        return kInvalidTable + u'\n' + why;
    try {
        // The query is opened and closed at once; only whether it opens matters, and a server
        // error becomes the message after kInvalidTable.
        connection.OpenQuery(checkSql(*table))->Close();
    } catch (const EOCIErrorBase &e) {
        return kInvalidTable + u'\n' + e.message().trimmed();
    }
    return QString();
}

Editor::Editor(DbConnection *connection, View view)
    : m_connection(connection), m_view(std::move(view))
{
}

void Editor::loadSetting()
{
    // Without a connection the server is empty, so the lookup matches only a line whose key is
    // empty.
    const QString server = m_connection ? m_connection->connectString() : QString();
    splitTyped(tableFor(Settings::instance().TextOut.NameTable, server), owner, name);
}

OracleName Editor::tableName() const
{
    QString why;
    const std::optional<QString> o = parseIdentifier(owner, &why);
    // The name is parsed only when the owner succeeded, so why holds the first failure.
    const std::optional<QString> n = o ? parseIdentifier(name, &why) : std::nullopt;
    if (!o || !n)
        throw EOCIDBError(kInvalidTable + u'\n' + why);
    return OracleName{*o, *n};
}

QString Editor::selectSql() const
{
    // Blank parts give no statement, so reload leaves the view closed while the user is still
    // typing.
    if (owner.trimmed().isEmpty() || name.trimmed().isEmpty())
        return QString();
    return checkSql(tableName());
}

void Editor::close()
{
    if (m_view.close)
        m_view.close();
    m_open = false;
}

void Editor::reload()
{
    // Closing first keeps m_open false when there is nothing to show or when open throws; it
    // becomes true only after open returns.
    close();
    const QString sql = selectSql();
    if (sql.isEmpty() || !m_view.open)
        return;
    m_view.open(sql);
    m_open = true;
}

Editor::Register Editor::registerTable()
{
    // The name is checked before the owner, so an empty form reports the missing name first.
    if (name.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), VxMb::IconWarning);
        return Register::NameMissing;
    }
    if (owner.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("スキーマ名を入力して下さい。"), VxMb::IconWarning);
        return Register::OwnerMissing;
    }
    QString why;
    if (!parseIdentifier(owner, &why) || !parseIdentifier(name, &why)) {
        MsgBox(kInvalidTable + u'\n' + why, VxMb::IconWarning);
        return Register::InvalidName;
    }
    bool created = false;
    try {
        reload();
    } catch (const EOCIErrorBase &e) {
        const QString text = e.message();
        // ORA-00904 means a column of the select is missing, so the table exists with another
        // layout and nothing is stored.
        if (text.contains(QLatin1String("ORA-00904"))) {
            MsgBox(QStringLiteral("テーブルレイアウトが一致しません。"), VxMb::IconWarning);
            return Register::LayoutDiffers;
        }
        // Only ORA-00942 (table or view does not exist) leads on to the creation offer; any other
        // server error goes to the caller.
        if (!text.contains(QLatin1String("ORA-00942")))
            throw;
        // When the user declines, the code still goes on and stores the setting line and returns
        // Stored without creating anything.
        if (MsgBox(QStringLiteral("テーブルが見つかりません。新規作成しますか？"),
                   VxMb::Question) == VxMb::IdYes) {
            m_connection->ExecStatement(createTableSql(tableName()));
            created = true;
        }
    }
    // Stored before the initial data: the table exists whatever that block does.
    const QString server = m_connection->connectString();
    TextOutSettings &t = Settings::instance().TextOut;
    // The parts are stored as typed, not as parsed, so loadSetting and splitTyped give the user
    // back the same text.
    t.NameTable = withTable(t.NameTable, server, owner + u'.' + name);
    if (created) {
        // Reloading opens the new table and sets m_open, which insertInitialData requires.
        reload();
        insertInitialData();
    }
    return Register::Stored;
}

bool Editor::insertInitialData()
{
    if (!m_open || !m_connection)
        return false;
    // A single unchecked box; its checked value is read after the dialog and chooses ALL_OBJECTS
    // over USER_OBJECTS.
    QList<TvxCheckItem> items{
        {QStringLiteral("全オブジェクトを登録する(非チェック時は所有オブジェクトのみ)"), false}};
    if (CheckMsgBox(QStringLiteral("初期データを登録しますか？"), VxMb::Question, items) !=
        VxMb::IdYes)
        return false;
    // Rows stay in the open transaction: the user commits from the main window.
    m_connection->ExecScript(
        initialDataBlock(tableName(), items.value(0).checked, m_connection->userName()), false);
    // Reloads so that the view shows the rows just inserted.
    reload();
    return true;
}

} // namespace VxNameTable
