/*
 * Supplies the logic behind the stored-program window for the seven source types: stored text read
 * and framed through ObjectText, templates for new units, rewrites of a new unit's owner and name
 * as its boxes change, the compile error list and the DROP statement. Every owner and name goes
 * through quoted(), so replaceOwner and replaceName look for exactly the text that templateLines
 * wrote. errorItems builds list items from the rows of readErrors, and errorPlace reads a caret
 * place back out of such an item, so both depend on the same "line,position:text" shape.
 */
#include "ddl/sourcedef.h"

#include "core/typecatalog.h"
#include "core/vxconnection.h"
#include "core/vxtext.h"
#include "ddl/objtext.h"

namespace SourceDef {

const char *sourceSql()
{
    return ObjectText::sourceQuery();
}

bool isSourceType(int typeCode)
{
    switch (typeCode) {
    case VxType::Procedure:
    case VxType::Function:
    case VxType::Package:
    case VxType::PackageBody:
    case VxType::Type:
    case VxType::TypeBody:
    case VxType::JavaSource:
        return true;
    default:
        return false;
    }
}

bool isExecutableType(int typeCode)
{
    // Relies on the type codes from Procedure to PackageBody being consecutive, with Type,
    // TypeBody and JavaSource outside that range.
    return typeCode >= VxType::Procedure && typeCode <= VxType::PackageBody;
}

QStringList readStoredLines(VxConnection &connection, int typeCode, const QString &owner,
                            const QString &name)
{
    return ObjectText::storedSource(connection, typeCode, owner, name);
}

QStringList GetSourceScript(const QStringList &stored, int typeCode, const QString &owner,
                            const QString &name, const QString &prefix)
{
    // The argument order differs from ObjectText::sourceScript, which takes the name before the
    // prefix and the owner last.
    return ObjectText::sourceScript(stored, typeCode, name, prefix, owner);
}

namespace {

// Java names keep their case: always in double quotes.
QString javaQuoted(const QString &name)
{
    // Embedded double quotes are doubled, so the name A"B becomes "A""B".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString quoted(int typeCode, const QString &name)
{
    // One quoting rule shared by templates, rewrites and DROP statements: Java names keep their
    // case in double quotes, all others go through QuoteName.
    return typeCode == VxType::JavaSource ? javaQuoted(name) : QuoteName(name);
}

QStringList replaceFirst(QStringList lines, const QString &from, const QString &to)
{
    // An empty search text would match at column 0 of the first line, so it is refused.
    if (from.isEmpty())
        return lines;
    for (QString &line : lines) {
        // Matched without regard to case; only the first hit in the first matching line is
        // replaced, and later lines are left alone even when they hold the same text.
        const int at = line.indexOf(from, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            line.replace(at, from.size(), to);
            break;
        }
    }
    return lines;
}

} // namespace

QStringList templateLines(int typeCode, const QString &owner, const QString &name)
{
    // Both parts are quoted as replaceOwner and replaceName search for them, so a template's
    // header can be rewritten later when the boxes change.
    const QString full = quoted(typeCode, owner) + QLatin1Char('.') + quoted(typeCode, name);
    switch (typeCode) {
    case VxType::Procedure:
        return {QStringLiteral("CREATE PROCEDURE ") + full, QStringLiteral("IS"),
                QStringLiteral("BEGIN"), QStringLiteral("  NULL;"), QStringLiteral("END;")};
    case VxType::Function:
        return {QStringLiteral("CREATE FUNCTION ") + full,
                QStringLiteral("RETURN -- 戻り値のデータ型"),
                QStringLiteral("IS"),
                QStringLiteral("BEGIN"),
                QStringLiteral("  NULL;"),
                QStringLiteral("END;")};
    case VxType::Package:
        return {QStringLiteral("CREATE PACKAGE ") + full, QStringLiteral("IS"),
                QStringLiteral("END;")};
    case VxType::PackageBody:
        return {QStringLiteral("CREATE PACKAGE BODY ") + full, QStringLiteral("IS"),
                QStringLiteral("END;")};
    case VxType::Type:
        return {QStringLiteral("CREATE TYPE ") + full,
                QStringLiteral("-- オブジェクト型の場合"),
                QStringLiteral("AS OBJECT ("),
                QStringLiteral("  属性名 データ型,"),
                QStringLiteral("  PROCEDURE 名前(引数...),"),
                QStringLiteral("  FUNCTION 名前(引数...) RETURN データ型"),
                QStringLiteral(")"),
                QStringLiteral("-- テーブル型の場合"),
                QStringLiteral("AS TABLE OF データ型"),
                QStringLiteral("-- 配列型の場合"),
                QStringLiteral("AS VARRAY( 最大要素数 ) OF データ型")};
    case VxType::TypeBody:
        return {QStringLiteral("CREATE TYPE BODY ") + full + QStringLiteral(" AS"),
                QStringLiteral("END;")};
    case VxType::JavaSource:
        // The form an existing Java source is shown in.
        return {QStringLiteral("CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED ") + full,
                QStringLiteral("// 外部ファイル読み込みの場合"),
                QStringLiteral("USING BFILE(ディレクトリ名, 'ファイル名');"),
                QStringLiteral("// 直接記述の場合"),
                QStringLiteral("AS"),
                QStringLiteral("public class クラス名 {};")};
    default:
        return {};
    }
}

QStringList replaceOwner(const QStringList &lines, int typeCode, const QString &oldOwner,
                         const QString &newOwner)
{
    // With no previous owner there is nothing to look for in the text.
    if (oldOwner.isEmpty())
        return lines;
    // The "." after the owner keeps the match on the owner part of owner.name rather than on a
    // name spelled the same.
    return replaceFirst(lines, quoted(typeCode, oldOwner) + QLatin1Char('.'),
                        quoted(typeCode, newOwner) + QLatin1Char('.'));
}

QStringList replaceName(const QStringList &lines, int typeCode, const QString &oldName,
                        const QString &newName)
{
    if (oldName.isEmpty())
        return lines;
    // The "." before the name does the same for the name: in A.A the search text "." plus quoted A
    // can only hit the second part.
    return replaceFirst(lines, QLatin1Char('.') + quoted(typeCode, oldName),
                        QLatin1Char('.') + quoted(typeCode, newName));
}

QStringList errorItems(const QList<ErrorRow> &rows)
{
    QStringList items;
    for (const ErrorRow &r : rows) {
        // Compared after trimming, so padding around this text does not keep it in the list.
        if (r.text.trimmed() == QLatin1String("PL/SQL: Statement ignored"))
            continue;
        items << QString::number(r.line) + QLatin1Char(',') + QString::number(r.position) +
                     QLatin1Char(':') + r.text;
    }
    return items;
}

QList<ErrorRow> readErrors(VxConnection &connection, int typeCode, const QString &owner,
                           const QString &name)
{
    QList<ErrorRow> errors;
    const QList<QStringList> rows = connection.queryRows(
        QString::fromLatin1(errorSql()), {{QStringLiteral("OWNER"), owner},
                                          {QStringLiteral("NAME"), name},
                                          {QStringLiteral("TYPE"), TypeNameOf(typeCode)}});
    for (const QStringList &row : rows) {
        ErrorRow e;
        // Columns 1 to 3 are LINE, POSITION and TEXT; column 0, SEQUENCE, only orders the rows. A
        // number that fails to parse becomes 0.
        e.line = row.value(1).trimmed().toInt();
        e.position = row.value(2).trimmed().toInt();
        e.text = row.value(3);
        // Trailing line feeds are cut so each error stays on one line of the list.
        while (e.text.endsWith(QLatin1Char('\n')))
            e.text.chop(1);
        errors << e;
    }
    return errors;
}

void errorPlace(const QString &item, int *line, int *column)
{
    const int comma = item.indexOf(QLatin1Char(','));
    const int colon = item.indexOf(QLatin1Char(':'));
    const int l = comma < 0 ? 0 : item.left(comma).trimmed().toInt();
    // For "12,5:T", comma is 2 and colon is 4, so l is 12 and c is 5. Without a comma both are 0,
    // and without a colon (or one before the comma) the column is 0.
    const int c = comma < 0 || colon < comma ? 0 : item.mid(comma + 1, colon - comma - 1).toInt();
    *line = qMax(0, l - 1);
    *column = qMax(0, c - 1);
}

QString dropStatement(int typeCode, const QString &owner, const QString &name, bool force)
{
    QString kind;
    switch (typeCode) {
    case VxType::JavaSource:
        kind = QStringLiteral("DROP JAVA SOURCE ");
        break;
    case VxType::Procedure:
        kind = QStringLiteral("DROP PROCEDURE ");
        break;
    case VxType::Function:
        kind = QStringLiteral("DROP FUNCTION ");
        break;
    case VxType::Package:
        kind = QStringLiteral("DROP PACKAGE ");
        break;
    case VxType::PackageBody:
        kind = QStringLiteral("DROP PACKAGE BODY ");
        break;
    case VxType::TypeBody:
        kind = QStringLiteral("DROP TYPE BODY ");
        break;
    case VxType::Type:
        kind = QStringLiteral("DROP TYPE ");
        break;
    default:
        // A type with no DROP here yields an empty statement.
        return QString();
    }
    QString sql = kind + quoted(typeCode, owner) + QLatin1Char('.') + quoted(typeCode, name);
    // FORCE is added only for a TYPE; for every other kind, TYPE BODY included, force has no
    // effect.
    if (typeCode == VxType::Type && force)
        sql += QStringLiteral(" FORCE");
    return sql;
}

} // namespace SourceDef
