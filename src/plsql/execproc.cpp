/*
 * Builds the call of a stored program from its ALL_ARGUMENTS rows. membersFromRows orders a
 * package's members and argumentSql gives the argument query; ArgumentTree::load turns the
 * argument rows into a flat list of nodes, each holding its parent's index. block writes an
 * anonymous PL/SQL block whose binds are named by node indexes, bind sets those binds on a query
 * from the nodes' values and directions, and after the run parameterLines reads them back for
 * resultsText. The block has to be the query's SQL before bind runs, since bind looks each
 * parameter up by name.
 */
#include "plsql/execproc.h"

#include "core/settings.h"
#include "core/vxtext.h"
#include "oracle/ociquery.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace ExecProc {

QString ArgNode::text() const
{
    // A function's return value comes as the unnamed row at level 0, position 0.
    if (level == 0 && position == 0 && name.isEmpty())
        return QStringLiteral("RESULT");
    return name;
}

bool ArgNode::isComposite() const
{
    // Only these three data types count as composite; any other data type, including an empty one,
    // is handled as a scalar.
    return dataType == QLatin1String("PL/SQL RECORD") ||
           dataType == QLatin1String("PL/SQL TABLE") || dataType == QLatin1String("TABLE");
}

const char *memberSql()
{
    return "SELECT OBJECT_NAME, OVERLOAD FROM ALL_ARGUMENTS WHERE OWNER = :OWNER AND "
           "PACKAGE_NAME = :NAME GROUP BY OBJECT_NAME, OVERLOAD";
}

QList<Member> membersFromRows(const QList<QStringList> &rows)
{
    QList<Member> members;
    for (const QStringList &row : rows)
        members << Member{row.value(0), row.value(1).trimmed()};
    // Equal names are ordered by overload number: toInt puts "10" after "2", and an empty overload
    // reads as 0 and comes first; stable_sort keeps the query's order for equal keys.
    std::stable_sort(members.begin(), members.end(), [](const Member &a, const Member &b) {
        if (a.name != b.name)
            return a.name < b.name;
        return a.overload.toInt() < b.overload.toInt();
    });
    return members;
}

QString argumentSql(int serverVersion, bool member, bool overload)
{
    // Thirteen columns in a fixed order; load reads them by position.
    QString sql = QStringLiteral(
        "SELECT POSITION, SEQUENCE, ARGUMENT_NAME, DATA_TYPE, DEFAULT_VALUE, IN_OUT, "
        "DATA_LEVEL, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, ");
    // Below server version 80000 the three type columns are single-space literals, which load
    // trims to empty, so composite arguments then get no declared type and block declares a record
    // from their fields.
    sql += serverVersion >= 80000 ? QStringLiteral("TYPE_OWNER, TYPE_NAME, TYPE_SUBNAME ")
                                  : QStringLiteral("' ', ' ', ' ' ");
    sql += QStringLiteral("FROM ALL_ARGUMENTS ");
    if (member) {
        sql += QStringLiteral("WHERE OWNER = :OWNER AND PACKAGE_NAME = :NAME AND OBJECT_NAME = "
                              ":SUBNAME AND SEQUENCE > 0 ");
        // The OVERLOAD condition, and so the :OVERLOAD bind, is present only when the caller asks
        // for it.
        if (overload)
            sql += QStringLiteral("AND OVERLOAD = :OVERLOAD ");
    } else {
        sql += QStringLiteral("WHERE OWNER = :OWNER AND (PACKAGE_NAME IS NULL OR PACKAGE_NAME = "
                              "OBJECT_NAME) AND OBJECT_NAME = :NAME AND SEQUENCE > 0 ");
    }
    sql += QStringLiteral("ORDER BY SEQUENCE");
    return sql;
}

QString programName(const QString &schema, const QString &name, const QString &member,
                    const QString &userName)
{
    // With schema "HR", name "PKG", member "RUN" and user "SCOTT" the result is HR.PKG.RUN, each
    // part passed through QuoteName; for user "HR" the schema is left out. The comparison is
    // case-sensitive.
    QString program = QuoteName(name);
    if (!member.isEmpty())
        program += QLatin1Char('.') + QuoteName(member);
    if (schema != userName)
        program.prepend(QuoteName(schema) + QLatin1Char('.'));
    return program;
}

void ArgumentTree::load(const QList<QStringList> &rows, const QString &userName)
{
    // lastAtLevel[k] holds the index of the most recent node at level k, which is the parent for
    // the next node at level k + 1.
    m_nodes.clear();
    QList<int> lastAtLevel;
    for (const QStringList &row : rows) {
        ArgNode n;
        n.position = row.value(0).trimmed().toInt();
        n.sequence = row.value(1).trimmed().toInt();
        n.name = row.value(2);
        n.dataType = row.value(3);
        n.defaultValue = row.value(4);
        n.inOut = row.value(5);
        // Negative or non-numeric levels become 0.
        n.level = qMax(0, row.value(6).trimmed().toInt());
        n.length = row.value(7).trimmed();
        n.precision = row.value(8).trimmed();
        n.scale = row.value(9).trimmed();
        n.typeOwner = row.value(10).trimmed();
        n.typeName = row.value(11).trimmed();
        n.typeSubname = row.value(12).trimmed();
        // The editable value starts as the argument's default text.
        n.value = n.defaultValue;
        // Anything that is neither the result nor OUT nor IN/OUT, an empty IN_OUT included, is
        // shown as an input.
        if (n.level == 0 && n.position == 0)
            n.image = ImageResult;
        else if (n.inOut == QLatin1String("OUT"))
            n.image = ImageOut;
        else if (n.inOut == QLatin1String("IN/OUT"))
            n.image = ImageInOut;
        else
            n.image = ImageIn;
        // A composite's declared type is TYPE_NAME[.TYPE_SUBNAME], prefixed with its owner only
        // when that owner is not the log-on user; with no type name it stays empty.
        if (n.isComposite()) {
            if (!n.typeName.isEmpty()) {
                n.declaredType = n.typeName;
                if (!n.typeSubname.isEmpty())
                    n.declaredType += QLatin1Char('.') + n.typeSubname;
                if (!n.typeOwner.isEmpty() && n.typeOwner != userName)
                    n.declaredType.prepend(n.typeOwner + QLatin1Char('.'));
            }
        } else {
            // When ColumnLengthText gives a size text S, the declaration reads DATA_TYPE(S); with
            // an empty text it is the bare data type.
            n.declaredType = n.dataType;
            const QString size =
                ColumnLengthText(n.dataType, n.length, n.precision, n.scale, n.length);
            if (!size.isEmpty())
                n.declaredType += QLatin1Char('(') + size + QLatin1Char(')');
        }
        // A row one level deeper belongs to the last row of the level above.
        if (n.level > lastAtLevel.size())
            n.level = int(lastAtLevel.size());
        // Parents always come before their children in m_nodes, which fillTree relies on.
        n.parent = n.level > 0 ? lastAtLevel[n.level - 1] : -1;
        lastAtLevel.resize(n.level);
        lastAtLevel << int(m_nodes.size());
        m_nodes << n;
    }
}

QList<int> ArgumentTree::children(int i) const
{
    // A full scan, so the children come in index order, which is the declaration order of a
    // record's fields.
    QList<int> list;
    for (int c = 0; c < m_nodes.size(); ++c)
        if (m_nodes[c].parent == i)
            list << c;
    return list;
}

QString ArgumentTree::buildName(int i, bool pathNames) const
{
    QStringList parts;
    // Walks up to the top: the top node gives its index (suffix) or its text (path), a nested one
    // its name, or "(i)" for an unnamed collection element.
    for (int n = i; n >= 0; n = m_nodes[n].parent) {
        const ArgNode &node = m_nodes[n];
        if (node.parent < 0)
            parts.prepend(pathNames ? node.text() : QString::number(n));
        else
            parts.prepend(node.name.isEmpty() ? QStringLiteral("(i)") : node.name);
    }
    QString s = parts.join(QLatin1Char('.'));
    // With table node 2 named T, its unnamed element and that element's field F, the parts "2",
    // "(i)", "F" join to "2.(i).F" and become the suffix "2(i).F"; the path is "T(i).F".
    s.replace(QLatin1String(".(i)"), QLatin1String("(i)"));
    return s;
}

QString ArgumentTree::suffix(int i) const
{
    return buildName(i, false);
}

QString ArgumentTree::path(int i) const
{
    return buildName(i, true);
}

QStringList ArgumentTree::block(const QString &program, bool debug, bool named) const
{
    // The block has three parts: declarations of the local variables, assignments from binds
    // followed by the call, and copies from the variables back into binds.
    QStringList lines;
    // The element of a collection is written as its first entry.
    auto variable = [this](int i) {
        // The suffix "2(i).F" becomes the variable "P2(1).F".
        return QStringLiteral("P") + suffix(i).replace(QLatin1String("(i)"), QLatin1String("(1)"));
    };
    for (int i = 0; i < m_nodes.size(); ++i) {
        const ArgNode &n = m_nodes[i];
        // Only top-level nodes are declared; nested nodes are reached through their top variable,
        // and top-level scalars are passed as binds without a variable.
        if (n.parent >= 0)
            continue;
        const QString p = QStringLiteral(" P") + suffix(i);
        // A Boolean is held in a local variable: a value of TRUE or 1 (trimmed, any case) starts
        // it TRUE, any other non-empty text FALSE, and an empty value leaves it without an initial
        // value.
        if (n.isBoolean()) {
            QString line = p + QStringLiteral(" BOOLEAN");
            if (!n.value.isEmpty()) {
                const QString v = n.value.trimmed().toUpper();
                line += v == QLatin1String("TRUE") || v == QLatin1String("1")
                            ? QStringLiteral(" := TRUE")
                            : QStringLiteral(" := FALSE");
            }
            lines << line + QLatin1Char(';');
        } else if (n.isComposite()) {
            if (!n.declaredType.isEmpty()) {
                lines << p + QLatin1Char(' ') + n.declaredType + QLatin1Char(';');
            } else {
                const QString t = QStringLiteral("T") + suffix(i);
                lines << QStringLiteral(" TYPE ") + t + QStringLiteral(" IS RECORD (");
                const QList<int> fields = children(i);
                for (int f = 0; f < fields.size(); ++f)
                    lines << QStringLiteral("  ") + m_nodes[fields[f]].name + QLatin1Char(' ') +
                                 m_nodes[fields[f]].declaredType +
                                 (f + 1 < fields.size() ? QStringLiteral(",") : QString());
                lines << QStringLiteral(" );");
                lines << p + QLatin1Char(' ') + t + QLatin1Char(';');
            }
        }
    }
    // DECLARE is written only when there is something to declare.
    if (!lines.isEmpty())
        lines.prepend(QStringLiteral("DECLARE"));
    lines << QStringLiteral("BEGIN");
    for (int i = 0; i < m_nodes.size(); ++i) {
        const ArgNode &n = m_nodes[i];
        // Nested scalars with a value are set from bind :<index> into their field, or into the
        // first element of a collection; empty ones are left unset.
        if (n.parent >= 0 && !n.value.isEmpty() && !n.isComposite())
            lines << QLatin1Char(' ') + variable(i) + QStringLiteral(" := :") + QString::number(i) +
                         QLatin1Char(';');
    }
    QList<int> top;
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].parent < 0)
            top << i;
    // The call is a plain procedure call unless the first top node is the result; takeFirst then
    // removes it from the argument list, and a Boolean or composite result goes into its P
    // variable, any other straight into its bind.
    if (top.isEmpty() || m_nodes[top.first()].text() != QLatin1String("RESULT")) {
        lines << QLatin1Char(' ') + program;
    } else {
        const int r = top.takeFirst();
        const ArgNode &result = m_nodes[r];
        if (result.isBoolean() || result.isComposite())
            lines << QStringLiteral(" P") + suffix(r) + QStringLiteral(" := ") + program;
        else
            lines << QStringLiteral(" :") + QString::number(r) + QStringLiteral(" := ") + program;
    }
    if (!top.isEmpty()) {
        lines << QStringLiteral(" (");
        for (int i : top) {
            const ArgNode &n = m_nodes[i];
            // Booleans and composites are passed as their variables, every other top-level
            // argument as bind :<index>; with named each is prefixed by its quoted name and "=>".
            const QString actual = n.isBoolean() || n.isComposite()
                                       ? QStringLiteral("P") + suffix(i)
                                       : QStringLiteral(":") + QString::number(i);
            lines << QLatin1Char(' ') +
                         (named ? QuoteName(n.name) + QStringLiteral(" => ") : QString()) + actual +
                         QLatin1Char(',');
        }
        // The trailing comma of the last argument is removed; with no arguments no parentheses are
        // written at all.
        lines.last().chop(1);
        lines << QStringLiteral(" )");
    }
    // The semicolon closes the call on whichever line came last.
    lines.last() += QLatin1Char(';');
    if (debug)
        lines << QStringLiteral(" DBMS_DEBUG.DEBUG_OFF;");
    // Every Boolean, top-level or nested, is copied into its bind as NULL, 1 or 0, and every
    // nested scalar from its field into its bind, so values set in records and tables come back
    // through binds.
    for (int i = 0; i < m_nodes.size(); ++i) {
        const ArgNode &n = m_nodes[i];
        const QString idx = QString::number(i);
        if (n.isBoolean()) {
            const QString p = variable(i);
            lines << QStringLiteral(" IF ") + p + QStringLiteral(" IS NULL THEN :") + idx +
                         QStringLiteral(" := NULL;")
                  << QStringLiteral(" ELSIF ") + p + QStringLiteral(" THEN :") + idx +
                         QStringLiteral(" := 1;")
                  << QStringLiteral(" ELSIF NOT ") + p + QStringLiteral(" THEN :") + idx +
                         QStringLiteral(" := 0;")
                  << QStringLiteral(" END IF;");
        } else if (n.parent >= 0 && !n.isComposite()) {
            lines << QStringLiteral(" :") + idx + QStringLiteral(" := ") + variable(i) +
                         QLatin1Char(';');
        }
    }
    lines << QStringLiteral("END;");
    return lines;
}

QList<int> ArgumentTree::bind(TOCIQuery &query) const
{
    QList<int> bound;
    for (int i = 0; i < m_nodes.size(); ++i) {
        const ArgNode &n = m_nodes[i];
        // Nested composites are skipped without looking up a parameter.
        if (n.parent >= 0 && n.isComposite())
            continue;
        // A node the block does not use has no parameter.
        TOciParam *p = query.FindParam(QString::number(i));
        if (!p)
            continue;
        // The direction follows the node's image: the result and OUT arguments are output binds.
        switch (n.image) {
        case ImageResult:
        case ImageOut:
            p->OParamType = odOut;
            break;
        case ImageInOut:
            p->OParamType = odInOut;
            break;
        default:
            p->OParamType = odIn;
        }
        const QString &v = n.value;
        const QString type = n.dataType;
        if (n.isBoolean()) {
            // The block copies every Boolean back into its bind, an IN argument too:
            // read it back, or an IN argument given as TRUE would be listed as FALSE.
            p->OParamType = odInOut;
            p->ODataType = otInteger;
            p->SetAsInteger(0);
        } else if (type == QLatin1String("BINARY_INTEGER") ||
                   type == QLatin1String("PLS_INTEGER")) {
            p->ODataType = otInteger;
            if (!v.isEmpty())
                p->SetAsInteger(v.trimmed().toInt());
        } else if (type == QLatin1String("NUMBER") || type == QLatin1String("FLOAT")) {
            // The buffer size is the larger of a floor (255 for numbers, 2000 for RAW, 65535 for
            // other text) and the value's UTF-8 length plus one, so it is never smaller than the
            // value given.
            p->ODataType = otString;
            p->SetAsString(v);
            p->ODataSize = qMax(255, int(v.toUtf8().size()) + 1);
        } else if (type == QLatin1String("DATE")) {
            p->ODataType = otDateTime;
            if (!v.isEmpty()) {
                // The program's date and time format, with or without the time.
                const ProcessFormats &f = processFormats();
                QDateTime when;
                // The formats are tried in order until one parses: the program's short date with
                // its long time, the short date alone, then yyyy-MM-dd with and without the time.
                for (const QString &format :
                     {f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat, f.ShortDateFormat,
                      QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")})
                    if (!when.isValid())
                        when = QDateTime::fromString(v.trimmed(), format);
                if (!when.isValid())
                    throw std::runtime_error(
                        (QLatin1Char('\'') + v + QStringLiteral("' は日付ではありません。"))
                            .toStdString());
                p->SetAsDateTime(when);
            }
        } else if (type == QLatin1String("RAW")) {
            p->ODataType = otRaw;
            p->SetAsString(v);
            p->ODataSize = qMax(2000, int(v.toUtf8().size()) + 1);
        } else {
            p->ODataType = otString;
            p->SetAsString(v);
            p->ODataSize = qMax(65535, int(v.toUtf8().size()) + 1);
        }
        // The null flag is set after the type and size, so a null bind still carries them.
        if (v.isEmpty())
            p->SetIsNull(true);
        // Only nodes that have a parameter are listed, in index order.
        bound << i;
    }
    return bound;
}

QStringList ArgumentTree::parameterLines(const TOCIQuery &query, const QList<int> &bound) const
{
    QStringList lines;
    // Each line is the node's path and its value, e.g. "T(i).F : 5": a missing or null parameter
    // reads "(null)", a Boolean 0 reads FALSE and any other integer TRUE, CHAR and NCHAR lose
    // their trailing blanks.
    for (int i : bound) {
        const ArgNode &n = m_nodes[i];
        TOciParam *p = query.FindParam(QString::number(i));
        QString line = path(i);
        if (!p || p->IsNull()) {
            line += QStringLiteral(" : (null)");
        } else if (n.isBoolean()) {
            line += p->AsInteger() == 0 ? QStringLiteral(" : FALSE") : QStringLiteral(" : TRUE");
        } else if (n.dataType == QLatin1String("CHAR") || n.dataType == QLatin1String("NCHAR")) {
            QString v = p->AsString();
            while (v.endsWith(QLatin1Char(' ')))
                v.chop(1);
            line += QStringLiteral(" : ") + v;
        } else if (n.dataType == QLatin1String("DATE")) {
            // In the format the value is typed in, which the run reads back.
            const ProcessFormats &f = processFormats();
            line +=
                QStringLiteral(" : ") +
                p->AsDateTime().toString(f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat);
        } else {
            line += QStringLiteral(" : ") + p->AsString();
        }
        lines << line;
    }
    return lines;
}

QStringList resultsText(const QStringList &parameterLines, const QStringList &outputLines)
{
    // The result is a heading, the parameter lines, an empty line, a second heading and the
    // DBMS_OUTPUT lines, in that order.
    QStringList lines{QStringLiteral("【 実行後パラメータ値 】")};
    lines << parameterLines;
    lines << QString() << QStringLiteral("【 DBMS_OUTPUT 値 】");
    lines << outputLines;
    return lines;
}

} // namespace ExecProc
