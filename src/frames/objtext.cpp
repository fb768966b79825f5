/*
 * Builds the DDL text of database objects. Sequences, synonyms and stored program source are
 * generated here from dictionary rows; the other supported types are handed to an object window
 * that gets the output stream in its request. writeObjectDDL is the entry point: it fills a
 * PrefixRule from the settings and the connection's user, calls generatedText for the types
 * hasGenerator accepts, and turns any std::exception into a Failed result with its message.
 * generatedText queries the connection and passes the rows to sequenceScript, synonymScript or
 * sourceScript, each of which ends its script with a "/" line. grantScript separately builds GRANT
 * statements from the privilege views.
 */
#include "frames/objtext.h"

#include "app/settings.h"
#include "app/vxconnection.h"
#include "app/vxconst.h"
#include "app/vxforms.h"
#include "app/vxtext.h"
#include "app/winfactory.h"

#include <QTextStream>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace ObjectText {

QString PrefixRule::prefix(const QString &owner, const QString &referenceOwner) const
{
    // Every owner prefix in this file comes from here, so the rule's textOutput, schema, userName
    // and lowerCaseNames decide whether and how an owner is written.
    return TvxForm::ownerPrefixFor(owner, referenceOwner, textOutput, schema, userName,
                                   lowerCaseNames);
}

// ---- Sequences -------------------------------------------------------------------------

SequenceDef sequenceFromRow(const QStringList &row)
{
    // Columns are read by position: last number, minimum, maximum, increment, cycle flag, order
    // flag and cache size. A missing column reads as empty, and sequenceScript then leaves its
    // clause out.
    SequenceDef d;
    d.lastNumber = row.value(0).trimmed();
    d.minValue = row.value(1).trimmed();
    d.maxValue = row.value(2).trimmed();
    d.increment = row.value(3).trimmed();
    d.cycle = row.value(4) == QLatin1String("Y");
    d.order = row.value(5) == QLatin1String("Y");
    // A cache size of 0 becomes empty, which sequenceScript writes as NOCACHE.
    d.cache = row.value(6) == QLatin1String("0") ? QString() : row.value(6);
    bool ok = false;
    qlonglong inc = d.increment.toLongLong(&ok);
    // An empty or non-numeric increment counts as 0, so neither no-limit flag is set and the
    // limits are written as numbers.
    if (!ok)
        inc = 0;
    // The dictionary writes the "no limit" values as 27 or 28 digits.
    d.noMax = (inc > 0 && d.maxValue.size() > 26) || (inc < 0 && d.maxValue == QLatin1String("-1"));
    // For an ascending sequence a minimum of 1 counts as no minimum, so increment 1 with minimum 1
    // gives NOMINVALUE. For a descending one, a maximum of -1 counts as no maximum.
    d.noMin = (inc > 0 && d.minValue == QLatin1String("1")) || (inc < 0 && d.minValue.size() > 26);
    return d;
}

QStringList sequenceScript(const SequenceDef &def, const QString &prefix, const QString &name,
                           bool lowerCaseNames)
{
    QStringList lines;
    // Each clause goes on its own line, and an empty field drops its clause. The no-limit flags
    // take precedence over a numeric limit.
    lines << QStringLiteral("CREATE SEQUENCE ") + prefix + QuoteName(name, lowerCaseNames);
    if (!def.increment.isEmpty())
        lines << QStringLiteral("INCREMENT BY ") + def.increment;
    if (!def.lastNumber.isEmpty())
        lines << QStringLiteral("START WITH ") + def.lastNumber;
    if (def.noMax)
        lines << QStringLiteral("NOMAXVALUE");
    else if (!def.maxValue.isEmpty())
        lines << QStringLiteral("MAXVALUE ") + def.maxValue;
    if (def.noMin)
        lines << QStringLiteral("NOMINVALUE");
    else if (!def.minValue.isEmpty())
        lines << QStringLiteral("MINVALUE ") + def.minValue;
    // CYCLE or NOCYCLE and ORDER or NOORDER are written in every case, unlike the numeric clauses.
    lines << (def.cycle ? QStringLiteral("CYCLE ") : QStringLiteral("NOCYCLE "));
    lines << (def.cache.isEmpty() ? QStringLiteral("NOCACHE")
                                  : QStringLiteral("CACHE ") + def.cache);
    lines << (def.order ? QStringLiteral("ORDER ") : QStringLiteral("NOORDER "));
    lines << QStringLiteral("/");
    return lines;
}

// ---- Synonyms --------------------------------------------------------------------------

QStringList synonymScript(const SynonymDef &def, const PrefixRule &rule)
{
    // A PUBLIC synonym gets CREATE PUBLIC SYNONYM and no owner prefix; any other synonym gets its
    // owner's prefix.
    const bool isPublic = def.owner == QLatin1String("PUBLIC");
    QString line = isPublic ? QStringLiteral("CREATE PUBLIC SYNONYM ") +
                                  QuoteName(def.name, rule.lowerCaseNames)
                            : QStringLiteral("CREATE SYNONYM ") + rule.prefix(def.owner) +
                                  QuoteName(def.name, rule.lowerCaseNames);
    // The target's prefix uses the synonym's owner as the reference, so whether a target in that
    // same schema shows its owner is left to the rule.
    line += QStringLiteral(" FOR ") + rule.prefix(def.targetOwner, def.owner) +
            QuoteName(def.targetName, rule.lowerCaseNames);
    if (!def.dbLink.isEmpty())
        line += QLatin1Char('@') + QuoteName(def.dbLink, rule.lowerCaseNames);
    return {line, QStringLiteral("/")};
}

// ---- Stored program source -------------------------------------------------------------

QStringList sourceScript(const QStringList &stored, int typeCode, const QString &name,
                         const QString &prefix, bool lowerCaseNames)
{
    QStringList lines = stored;
    // With an empty prefix the stored text is kept as it is. Otherwise the prefix goes before the
    // name on the first line whose upper-cased text contains the upper-cased quoted name.
    if (!prefix.isEmpty()) {
        const QString key = QuoteName(name, lowerCaseNames).toUpper();
        for (QString &line : lines) {
            const int at = line.toUpper().indexOf(key);
            if (at < 0)
                continue;
            int blank = -1;
            for (int i = 0; i < line.size(); ++i)
                if (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')) {
                    blank = i;
                    break;
                }
            // Whatever stands between the keyword and the name (blanks, an owner
            // already written) goes; one separator stays.
            int nameAt = at;
            // With name PKG and prefix HR., the line PACKAGE BODY PKG IS has its first blank at 7
            // and the name at 13. It becomes PACKAGE PKG IS with the name at 8, and inserting
            // "BODY HR." there gives PACKAGE BODY HR.PKG IS.
            if (blank >= 0 && blank < at) {
                line = line.left(blank + 1) + line.mid(at);
                nameAt = blank + 1;
            }
            // BODY has to be put back for bodies, because the cut above removes it together with
            // any owner already written.
            const bool body = typeCode == VxType::PackageBody || typeCode == VxType::TypeBody;
            line.insert(nameAt, body ? QStringLiteral("BODY ") + prefix : prefix);
            // Only the first line that holds the name is changed.
            break;
        }
    }
    // The header goes on the first line whether or not a prefix was added; empty source gets no
    // header but still gets the closing "/".
    if (!lines.isEmpty())
        lines[0].prepend(QStringLiteral("CREATE OR REPLACE "));
    lines << QStringLiteral("/");
    return lines;
}

// ---- Reading and writing ---------------------------------------------------------------

bool hasGenerator(int typeCode)
{
    // These eight types have their text built by generatedText; writeObjectDDL sends every other
    // type to an object window.
    switch (typeCode) {
    case VxType::Sequence:
    case VxType::Synonym:
    case VxType::Procedure:
    case VxType::Function:
    case VxType::Package:
    case VxType::PackageBody:
    case VxType::Type:
    case VxType::TypeBody:
        return true;
    default:
        return false;
    }
}

QStringList generatedText(VxConnection &connection, int typeCode, const QString &owner,
                          const QString &name, const PrefixRule &rule, bool nullLine)
{
    QStringList lines;
    auto notFound = [&] {
        // Throws with owner.name in the message; writeObjectDDL turns it into a Failed result.
        throw std::runtime_error(
            (owner + QLatin1Char('.') + name + QStringLiteral(" が見つかりません。"))
                .toStdString());
    };
    if (typeCode == VxType::Sequence) {
        const QList<QStringList> rows = connection.queryRows(
            QString::fromLatin1(sequenceQuery()),
            {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
        if (rows.isEmpty())
            notFound();
        lines = sequenceScript(sequenceFromRow(rows.first()), rule.prefix(owner), name,
                               rule.lowerCaseNames);
    } else if (typeCode == VxType::Synonym) {
        const QList<QStringList> rows = connection.queryRows(
            QString::fromLatin1(synonymQuery()),
            {{QStringLiteral("AOWNER"), owner}, {QStringLiteral("ANAME"), name}});
        if (rows.isEmpty())
            notFound();
        SynonymDef def;
        def.owner = owner;
        def.name = name;
        def.targetOwner = rows.first().value(0);
        def.targetName = rows.first().value(1);
        def.dbLink = rows.first().value(2);
        lines = synonymScript(def, rule);
    } else if (hasGenerator(typeCode)) {
        // Procedures, functions, packages and types read their source rows, bound by owner, name
        // and the type's name.
        const QList<QStringList> rows = connection.queryRows(
            QString::fromLatin1(sourceQuery()), {{QStringLiteral("OWNER"), owner},
                                                 {QStringLiteral("NAME"), name},
                                                 {QStringLiteral("TYPE"), TypeNameOf(typeCode)}});
        if (rows.isEmpty())
            notFound();
        QStringList stored;
        for (const QStringList &row : rows) {
            QString text = row.value(0);
            // Each stored line carries its own line end; one is chopped so that writing each line
            // with "\n" does not double it.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            stored << text;
        }
        // The owner is its own reference: with Schema 2 stored source has no prefix.
        lines = sourceScript(stored, typeCode, name, rule.prefix(owner), rule.lowerCaseNames);
    }
    // A type that none of the branches above handles leaves the list empty; in every case the
    // lines go through RemoveEmptyLines with the nullLine setting.
    RemoveEmptyLines(lines, nullLine);
    return lines;
}

WriteResult writeObjectDDL(VxConnection &connection, QWidget *owner, int typeCode,
                           const QString &objectOwner, const QString &name, QTextStream &stream,
                           QString *error)
{
    const Settings &s = Settings::instance();
    try {
        if (hasGenerator(typeCode)) {
            PrefixRule rule;
            rule.textOutput = true;
            rule.schema = s.TextOut.Schema;
            rule.userName = connection.userName();
            rule.lowerCaseNames = s.UserLowerName;
            for (const QString &line :
                 generatedText(connection, typeCode, objectOwner, name, rule, s.TextOut.NullLine))
                stream << line << '\n';
            return WriteResult::Written;
        }
        // Other types are written only when their code is listed here or falls in one of these
        // VxType ranges, and only when a window factory exists for them; anything else gives
        // Skipped, not Failed.
        const bool written =
            typeCode == VxType::User || typeCode == VxType::OwnUser ||
            (typeCode >= VxType::Table && typeCode <= VxType::View) ||
            (typeCode >= VxType::Procedure && typeCode <= VxType::RollbackSegment) ||
            typeCode == VxType::Directory;
        if (!written || !TvxWindowFactories::instance().hasWindowForType(typeCode))
            return WriteResult::Skipped;
        TvxWindowRequest request;
        request.owner = owner;
        request.connection = &connection;
        request.typeCode = typeCode;
        request.objectOwner = objectOwner;
        request.objectName = name;
        request.textOutput = &stream;
        // The window receives the stream through the request and is destroyed by unique_ptr when
        // the function returns. An exception while it is being created reaches the catch below.
        std::unique_ptr<QWidget> window(createObjectWindow(request));
        return WriteResult::Written;
    } catch (const std::exception &e) {
        // Only std::exception is caught; any other exception goes on to the caller.
        if (error)
            *error = QString::fromUtf8(e.what());
        return WriteResult::Failed;
    }
}

QStringList grantScript(VxConnection &connection, const QString &owner, const QString &name,
                        int schemaSetting)
{
    // "=" for one object: LIKE would read "_" in a name as a wildcard.
    const bool all = owner == QLatin1String("%") || name == QLatin1String("%");
    const QString op = all ? QStringLiteral(" LIKE ") : QStringLiteral(" = ");
    QString sql = QString::fromLatin1(grantQuerySelect());
    // DBA connections read DBA_TAB_PRIVS, keyed by OWNER; other connections read ALL_TAB_PRIVS,
    // keyed by TABLE_SCHEMA. Both bind the same :OWNER and :NAME.
    if (connection.isDba())
        sql += QStringLiteral(" FROM DBA_TAB_PRIVS WHERE OWNER") + op +
               QStringLiteral(":OWNER AND TABLE_NAME") + op + QStringLiteral(":NAME");
    else
        sql += QStringLiteral(" FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA") + op +
               QStringLiteral(":OWNER AND TABLE_NAME") + op + QStringLiteral(":NAME");
    sql += QStringLiteral(" ORDER BY 1, 2, 3");
    const QList<QStringList> rows = connection.queryRows(
        sql, {{QStringLiteral("OWNER"), owner}, {QStringLiteral("NAME"), name}});
    // Schema setting 0 always prefixes the owner, 1 prefixes it only when it differs from the
    // connected user, and any other value never does.
    const bool prefix =
        schemaSetting == 0 || (schemaSetting == 1 && owner.trimmed() != connection.userName());
    QStringList lines;
    for (const QStringList &row : rows) {
        // Row columns are read as grantee, privilege, grantable flag and table name. Two shortened
        // privilege texts are expanded to their full names.
        QString privilege = row.value(1).trimmed();
        if (privilege == QLatin1String("ON COMMIT"))
            privilege = QStringLiteral("ON COMMIT REFRESH");
        else if (privilege == QLatin1String("QUERY REWR"))
            privilege = QStringLiteral("QUERY REWRITE");
        // The table name comes from the row and the owner from the argument.
        const QString table =
            (prefix ? QuoteName(owner) + QLatin1Char('.') : QString()) + QuoteName(row.value(3));
        QString line = QStringLiteral("GRANT ") + privilege + QStringLiteral(" ON ") + table +
                       QStringLiteral(" TO ") + QuoteName(row.value(0));
        if (row.value(2) == QLatin1String("YES"))
            line += QStringLiteral(" WITH GRANT OPTION");
        // Each GRANT gets its own "/" line, so every statement runs on its own.
        lines << line << QStringLiteral("/");
    }
    return lines;
}

} // namespace ObjectText
