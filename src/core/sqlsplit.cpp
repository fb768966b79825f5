/*
 * Splits line-based SQL text into statements at "/" lines and tidies each statement's ends.
 * Separator lines follow SeparatorRule, while blank and remark tests strip only TAB, LF, CR and
 * space. splitStatements keeps each statement's first and ending line in the text, and
 * cleanStatement then drops leading and trailing blank and remark lines and decides the
 * bind-variable check.
 */
#include "core/sqlsplit.h"

namespace VxSql {

namespace {

bool isLineBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

QString trimControls(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    // Any code 32 or below counts here, so a line "\f/" is a Trimmed separator, although
    // isBlankLine would not strip the form feed.
    while (begin < end && line[begin].unicode() <= 32)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 32)
        --end;
    return line.mid(begin, end - begin);
}

QString trimLineBlanks(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isLineBlank(line[begin]))
        ++begin;
    while (end > begin && isLineBlank(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

bool isDroppable(const QString &line)
{
    return isBlankLine(line) || isRemarkLine(line);
}

} // namespace

bool isSeparatorLine(const QString &line, SeparatorRule rule)
{
    if (rule == SeparatorRule::Exact)
        return line == u'/';
    return trimControls(line) == u'/';
}

bool isBlankLine(const QString &line)
{
    return trimLineBlanks(line).isEmpty();
}

bool isRemarkLine(const QString &line)
{
    const QString text = trimLineBlanks(line).toUpper();
    for (const QLatin1StringView word : {QLatin1StringView("REMARK"), QLatin1StringView("REM")}) {
        if (text == word)
            return true;
        // A blank must follow the word, so "REM x" is a remark but "REMOVE" and "REMARKS" are not:
        // neither word is followed by a blank in them.
        if (text.startsWith(word) && text.size() > word.size() && isLineBlank(text[word.size()]))
            return true;
    }
    return false;
}

void StripRemarkLines(QStringList &lines)
{
    while (!lines.isEmpty() && isDroppable(lines.constFirst()))
        lines.removeFirst();
    while (!lines.isEmpty() && isDroppable(lines.constLast()))
        lines.removeLast();
}

QList<Statement> splitStatements(const QStringList &lines, SeparatorRule rule)
{
    QList<Statement> statements;
    Statement current;
    for (int i = 0; i < lines.size(); ++i) {
        if (isSeparatorLine(lines[i], rule)) {
            current.endLine = i;
            current.endedBySeparator = true;
            statements.append(current);
            // The next statement starts after the separator: {"a","/","b"} gives {a, first 0, end
            // 1, separated} and then {b, first 2, end 2}.
            current = Statement();
            current.firstLine = i + 1;
        } else {
            current.lines.append(lines[i]);
        }
    }
    // What follows the last separator runs too; after a final separator there is
    // nothing left to run.
    if (!current.lines.isEmpty()) {
        current.endLine = int(lines.size()) - 1;
        statements.append(current);
    }
    return statements;
}

QStringList firstStatementLines(const QStringList &lines, SeparatorRule rule)
{
    QStringList out;
    for (const QString &line : lines) {
        if (isSeparatorLine(line, rule))
            break;
        out.append(line);
    }
    return out;
}

bool bindCheckFor(const QString &joinedText)
{
    return joinedText.left(6).toUpper() != QLatin1String("CREATE");
}

CleanStatement cleanStatement(const QStringList &lines)
{
    CleanStatement out;
    out.lines = lines;
    // Only leading drops are counted, so firstLine plus skippedLines is the text line of the first
    // kept line.
    while (out.skippedLines < lines.size() && isDroppable(lines[out.skippedLines]))
        ++out.skippedLines;
    StripRemarkLines(out.lines);
    const QString joined = out.lines.join(QStringLiteral("\r\n"));
    // The kept lines may still hold only control characters, such as a lone form feed, which this
    // test counts as empty.
    out.empty = trimControls(joined).isEmpty();
    out.paramCheck = bindCheckFor(joined);
    return out;
}

} // namespace VxSql
