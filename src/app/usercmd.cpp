/*
 * Expands the substitution variables of a user command's SQL for one browser item, and builds the
 * texts shown around a run. expand walks the stretches from SqlTokens::split and copies text up to
 * each "&". It asks variableAt which variable starts there and what value it stands for, then
 * escapes or rejects that value according to the kind of stretch and the kind of value. A rejected
 * value ends the pass and returns the text built so far together with the error.
 */
#include "app/usercmd.h"

#include "app/sqltokens.h"
#include "core/vxtext.h"

namespace UserCmd {

namespace {

enum class ValueKind { Name, Type, Other };

struct Variable
{
    qsizetype length = 0; // characters after "&"; 0 when there is no variable here
    QString value;
    // Name values are quoted in plain SQL, Type values go in unchanged, and Other values must pass
    // unsafeInPlainSql.
    ValueKind kind = ValueKind::Other;
    bool caption = false; // the item's caption ("&NAME", "&0")
};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

Variable variableAt(const QString &sql, qsizetype amp, const Item &item)
{
    const QStringView rest = QStringView(sql).mid(amp + 1);
    // The keywords match without regard to case and are tried before digits; letters after a
    // keyword stay as text, so "&NAMES" is the caption followed by "S".
    auto word = [&rest](QLatin1StringView w) { return rest.startsWith(w, Qt::CaseInsensitive); };
    if (word(QLatin1StringView("NAME")))
        return {4, item.caption, ValueKind::Name, true};
    // value() gives an empty string when the item has no such sub-item.
    if (word(QLatin1StringView("OWNER")))
        return {5, item.subItems.value(0), ValueKind::Name};
    if (word(QLatin1StringView("TYPE")))
        return {4, item.subItems.value(1), ValueKind::Type};
    qsizetype digits = 0;
    while (digits < rest.size() && isAsciiDigit(rest[digits]))
        ++digits;
    // The longest number that names a sub-item: "&12" before "&1".
    for (qsizetype n = digits; n > 0; --n) {
        const QStringView number = rest.left(n);
        // "&05" first tries "05", skips it for its leading zero, then takes "0": the caption
        // followed by the text "5".
        if (number == u"0")
            return {1, item.caption, ValueKind::Name, true};
        if (number.front() == u'0')
            continue;
        const int i = number.toInt();
        // Only numbers 1 to subItems.size() - 1 are accepted: with five sub-items, "&12" fails at
        // 12 and falls back to "&1" followed by the text "2", and with three sub-items "&3" is
        // left as text.
        if (i < 1 || i > item.subItems.size() - 1)
            continue;
        // Column 1 (the owner) is always a name and column 2 is the type; a later column is a name
        // only when nameColumns lists it.
        const ValueKind kind = i == 1 || item.nameColumns.contains(i) ? ValueKind::Name
                               : i == 2                               ? ValueKind::Type
                                                                      : ValueKind::Other;
        return {n, item.subItems.value(i - 1), kind, false};
    }
    return {};
}

QString quotedName(const QString &value, bool partition)
{
    // A partition caption such as "table.partition" is quoted on each side of the first dot; with
    // no dot, or a dot at the start, the whole value is quoted as one name.
    if (partition) {
        const qsizetype dot = value.indexOf(u'.');
        if (dot > 0)
            return QuoteName(value.left(dot)) + u'.' + QuoteName(value.mid(dot + 1));
    }
    return QuoteName(value);
}

bool unsafeInPlainSql(const QString &value)
{
    for (const QChar c : value)
        if (c == u'\'' || c == u'"' || c == u';' || c == u'\n' || c == u'\r')
            return true;
    // These characters could end the statement, or turn what follows into a literal, a quoted name
    // or a comment.
    return value.contains(QLatin1String("--")) || value.contains(QLatin1String("/*"));
}

QString shown(const QString &variable, const QString &value)
{
    return variable + QStringLiteral(" (「") + value + QStringLiteral("」)");
}

} // namespace

bool perItem(const QString &sql)
{
    return sql.contains(u'&');
}

Expansion expand(const QString &sql, const Item &item)
{
    Expansion out;
    for (const SqlTokens::Stretch &s : SqlTokens::split(sql)) {
        const qsizetype end = s.start + s.length;
        qsizetype i = s.start;
        while (i < end) {
            const qsizetype amp = sql.indexOf(u'&', i);
            if (amp < 0 || amp >= end) {
                out.text += QStringView(sql).mid(i, end - i);
                break;
            }
            out.text += QStringView(sql).mid(i, amp - i);
            const Variable v = variableAt(sql, amp, item);
            // A variable runs to the end of its stretch at most ("&NAME'" is a name and a
            // closing quote).
            if (v.length == 0 || amp + 1 + v.length > end) {
                // A "&" that starts no variable is copied as it is, and the scan goes on after it.
                out.text += u'&';
                i = amp + 1;
                continue;
            }
            const QString variable = sql.mid(amp, v.length + 1);
            QString value = v.value;
            switch (s.kind) {
            case SqlTokens::Kind::Literal:
                // Inside a literal, O'Brien becomes O''Brien, so the value stays inside its
                // quotes.
                value.replace(u'\'', QStringLiteral("''"));
                break;
            case SqlTokens::Kind::QuotedName:
                if (value.contains(u'"')) {
                    out.error =
                        QStringLiteral("置換変数 ") + shown(variable, value) +
                        QStringLiteral(" は二重引用符を含むため、\"～\" の中に置けません。");
                    return out;
                }
                break;
            case SqlTokens::Kind::LineComment:
            case SqlTokens::Kind::BlockComment:
                // "\r\n" is replaced first so that one line break becomes one blank, not two; in a
                // line comment a break would end the comment and turn the rest of the value into
                // SQL.
                value.replace(QLatin1String("\r\n"), QLatin1String(" "));
                value.replace(u'\r', u' ');
                value.replace(u'\n', u' ');
                // A value must not close the comment it stands in.
                if (s.kind == SqlTokens::Kind::BlockComment)
                    value.replace(QLatin1String("*/"), QLatin1String("* /"));
                break;
            case SqlTokens::Kind::Plain:
                if (v.kind == ValueKind::Name) {
                    // The value is split at its dot only when it is the caption ("&NAME" or "&0")
                    // of a partition item.
                    value = quotedName(value, item.partition && v.caption);
                } else if (v.kind == ValueKind::Other && unsafeInPlainSql(value)) {
                    out.error =
                        QStringLiteral("置換変数 ") + shown(variable, value) +
                        QStringLiteral(" は引用符、セミコロン、改行またはコメントを含むため、"
                                       "SQL 文に埋め込めません。");
                    return out;
                }
                break;
            }
            out.text += value;
            // The scan resumes after the variable in the original text, so the inserted value is
            // never scanned again.
            i = amp + 1 + v.length;
        }
    }
    return out;
}

bool runComplete(const RunCounts &counts)
{
    return counts.failed == 0 && counts.notReached == 0;
}

QString runSummary(const RunCounts &counts)
{
    QString text = executedMessage();
    // A complete run shows only the executed message, without counts.
    if (runComplete(counts))
        return text;
    text += QStringLiteral("\n\n%1 個のオブジェクトで実行しました。").arg(counts.ran);
    if (counts.failed)
        text += QStringLiteral("\n%1 個のオブジェクトはエラーになりました（選択したままです）。")
                    .arg(counts.failed);
    if (counts.notReached)
        text += QStringLiteral("\n%1 個のオブジェクトは実行されませんでした（選択したままです）。")
                    .arg(counts.notReached);
    return text;
}

QString executedMessage()
{
    return QStringLiteral("コマンドを実行しました。");
}

QString confirmQuestion(const QString &name)
{
    return name + QStringLiteral(" を実行しますか？");
}

QString errorText(const QString &message, const QString &statement)
{
    return message + QStringLiteral("\n\n") + statement;
}

QString unreadableMessage(const QString &name, const QString &problem)
{
    return QStringLiteral("ユーザー定義コマンド「") + name +
           QStringLiteral("」を実行できません。\n") + problem;
}

QString menuCaption(const QString &name)
{
    QString caption = name;
    // A doubled "&" is shown as one "&" by Qt instead of marking a mnemonic.
    caption.replace(u'&', QLatin1String("&&"));
    return caption;
}

} // namespace UserCmd
