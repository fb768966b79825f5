/*
 * Builds the SQL and column layouts for listing database objects, and the shape of the browser
 * tree. filterForNode turns a selected tree node into owner and type filters, and ownerCondition
 * and nameFilter turn those into the owner clause and LIKE pattern. listStatement embeds these in
 * SQL lines and tags them with a column set name, which columnSet maps to captions and widths.
 * treeLayout builds the project roots and a final database root, nesting users and types in the
 * chosen user-first or type-first order.
 */
#include "browser/objectlist.h"

#include "core/typecatalog.h"
#include "core/vxtext.h"

#include <QHash>

namespace ObjectList {

namespace {

// Every set starts with the same three columns (name, owner, type), so the extra columns begin at
// index 3, and the indexes in right and names count those three. For TABLE the extras sit at 3..9,
// so {4,5,6,7} are its four numeric columns and {3} is the tablespace column. After each SELECT's
// leading type literal, the selected columns follow the set's captions in order.
ColumnSet makeSet(const char *name, std::initializer_list<std::pair<const char *, int>> extra,
                  QList<int> right = {}, QList<int> names = {})
{
    ColumnSet set;
    set.name = QString::fromLatin1(name);
    set.columns = {{QStringLiteral("オブジェクト名"), 200},
                   {QStringLiteral("所有者"), 100},
                   {QStringLiteral("タイプ"), 110}};
    for (const auto &[caption, width] : extra)
        set.columns.append({QString::fromUtf8(caption), width});
    set.rightAligned = std::move(right);
    set.nameColumns = std::move(names);
    return set;
}

const QHash<QString, ColumnSet> &columnSets()
{
    // The static is built by the lambda only on the first call, even when first calls happen at
    // the same time. Later calls return the same hash.
    static const QHash<QString, ColumnSet> sets = [] {
        QList<ColumnSet> list = {
            makeSet("TABLE",
                    {{"表領域名", 100},
                     {"空き領域", 70},
                     {"使用領域", 70},
                     {"行数", 80},
                     {"REC長", 60},
                     {"バックアップ", 100},
                     {"コメント", 200}},
                    {4, 5, 6, 7}, {3}),
            makeSet("INDEX",
                    {{"テーブル名", 200},
                     {"テーブル所有者", 110},
                     {"テーブルタイプ", 110},
                     {"表領域名", 100},
                     {"状態", 50}},
                    {}, {3, 4, 6}),
            makeSet("TRIGGER",
                    {{"トリガータイプ", 110},
                     {"イベント", 100},
                     {"テーブル名", 100},
                     {"テーブル所有者", 110},
                     {"使用", 80}},
                    {}, {5, 6}),
            makeSet("SEQUENCE",
                    {{"最終番号", 70},
                     {"最小値", 60},
                     {"最大値", 60},
                     {"増分", 50},
                     {"サイクル", 100},
                     {"順序生成", 100},
                     {"キャッシュ", 100}},
                    {3, 4, 5, 6, 9}),
            makeSet(
                "CLUSTER",
                {{"クラスタタイプ", 110}, {"表領域名", 100}, {"空き領域", 70}, {"使用領域", 70}},
                {5, 6}, {4}),
            makeSet("SYNONYM", {{"テーブル名", 200}, {"テーブル所有者", 110}, {"ＤＢリンク", 100}},
                    {}, {3, 4, 5}),
            makeSet("SNAPSHOT",
                    {{"マスター表名", 200},
                     {"マスター表所有者", 140},
                     {"ＤＢリンク", 140},
                     {"タイプ", 100},
                     {"更新日", 160}},
                    {}, {3, 4, 5}),
            makeSet("SNAPSHOTLOG", {{"ログテーブル名", 200}, {"更新日", 160}}, {}, {3}),
            makeSet("REFRESHGROUP", {{"次回更新日", 200}, {"間隔", 140}}),
            makeSet("DATABASELINK", {{"ユーザーＩＤ", 200}, {"接続先名", 200}, {"作成日", 160}}, {},
                    {3}),
            makeSet("CONSTRAINT", {{"制約タイプ", 90}, {"テーブル名", 110}, {"状態", 70}}, {}, {4}),
            makeSet("SOURCE",
                    {{"状態", 50}, {"作成日時", 160}, {"更新日時", 160}, {"コメント", 200}}),
        };
        QHash<QString, ColumnSet> byName;
        // Sets are keyed by set name, which drops the spaces of the object type (SNAPSHOTLOG,
        // REFRESHGROUP, DATABASELINK). listStatement must therefore tag its statements with these
        // spaceless names.
        for (ColumnSet &set : list)
            byName.insert(set.name, set);
        return byName;
    }();
    return sets;
}

QString nameExpression(int serverVersion, const QString &prefix)
{
    // From server version 80000 a subobject is appended after a dot. For example, OBJECT_NAME 'T'
    // with SUBOBJECT_NAME 'P1' shows as 'T.P1'. For a NULL subobject DECODE yields NULL, and
    // concatenating NULL leaves the name as it was. The alias keeps the column named OBJECT_NAME,
    // and the trailing comma lets the caller continue the select list.
    if (serverVersion >= 80000)
        return prefix + QStringLiteral("OBJECT_NAME || DECODE(") + prefix +
               QStringLiteral("SUBOBJECT_NAME , NULL, NULL, '.' || ") + prefix +
               QStringLiteral("SUBOBJECT_NAME) OBJECT_NAME, ");
    return prefix + QStringLiteral("OBJECT_NAME, ");
}

bool isJavaType(const QString &type)
{
    return type == QLatin1String("JAVA SOURCE") || type == QLatin1String("JAVA CLASS") ||
           type == QLatin1String("JAVA RESOURCE");
}

} // namespace

const ColumnSet &columnSet(const QString &name)
{
    const auto &sets = columnSets();
    auto it = sets.constFind(name);
    // Unknown names fall back to SOURCE, the set of the generic ALL_OBJECTS listing; the fallback
    // dereference relies on SOURCE being in the table.
    return it != sets.constEnd() ? *it : *sets.constFind(QStringLiteral("SOURCE"));
}

// Level 1 fixes either the owner or the type, depending on userFirstOrder, which matches
// treeLayout's two nestings; level 2 fixes both from itself and its parent. For example, in
// type-first order a level-2 node "U1" under "TABLE" gives type TABLE and owner U1. Levels 0 and 1
// list only when their show flag is set, level 2 always lists, and any other level returns a
// default filter.
NodeFilter filterForNode(int level, const QString &text, const QString &parentText,
                         bool userFirstOrder, bool showLevel0, bool showLevel1)
{
    NodeFilter f;
    switch (level) {
    case 0:
        f.list = showLevel0;
        break;
    case 1:
        f.list = showLevel1;
        (userFirstOrder ? f.owner : f.type) = text;
        break;
    case 2:
        f.list = true;
        if (userFirstOrder) {
            f.owner = parentText;
            f.type = text;
        } else {
            f.type = parentText;
            f.owner = text;
        }
        break;
    default:
        break;
    }
    return f;
}

QString ownerCondition(const QString &ownerFilter, const QStringList &projectSchemas)
{
    // A specific owner pattern wins. Only the match-all "%" lets a project narrow the owners, to
    // "IN (" followed by each schema quoted by QuoteStr, joined by commas. With neither, the
    // result is LIKE on the quoted "%".
    if (ownerFilter != QLatin1String("%"))
        return QStringLiteral("LIKE ") + QuoteStr(ownerFilter);
    if (!projectSchemas.isEmpty()) {
        QStringList quoted;
        for (const QString &schema : projectSchemas)
            quoted << QuoteStr(schema);
        return QStringLiteral("IN (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return QStringLiteral("LIKE ") + QuoteStr(QStringLiteral("%"));
}

// Search off or blank text matches everything. With automatic matching on and no "%" typed, the
// text is wrapped for a substring match: "EMP" becomes "%EMP%", while "EMP%" is used as typed.
QString nameFilter(bool findOn, bool findAuto, const QString &text)
{
    if (!findOn)
        return QStringLiteral("%");
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("%");
    if (findAuto && !trimmed.contains(QLatin1Char('%')))
        return QLatin1Char('%') + trimmed + QLatin1Char('%');
    return trimmed;
}

// Each branch returns at once, so the first matching type wins. treeData adds dedicated queries
// for six types; without it those types fall through to the ALL_OBJECTS forms below. ownerCond is
// pasted in as given, while the name pattern and the type are quoted here.
Statement listStatement(const QString &typeFilter, const QString &ownerCond,
                        const QString &nameFilterText, const ListOptions &options)
{
    const QString own = ownerCond;
    const QString name = QuoteStr(nameFilterText);
    const QString type = QuoteStr(typeFilter);
    // The dba option switches these views to DBA_. Otherwise snapshot logs come from the USER_
    // view and database links from the ALL_ view.
    const QString dbaOrUser = options.dba ? QStringLiteral("DBA_") : QStringLiteral("USER_");
    const QString dbaOrAll = options.dba ? QStringLiteral("DBA_") : QStringLiteral("ALL_");
    Statement st;
    // Sets the column set, replaces lines with the one SQL text and returns a copy of st.
    auto single = [&](const QString &set, const QString &text) {
        st.columnSet = set;
        st.lines = {text};
        return st;
    };

    if (options.treeData) {
        if (typeFilter == QLatin1String("TABLE"))
            return single(
                QStringLiteral("TABLE"),
                QStringLiteral("SELECT 'TABLE', B.TABLE_NAME, B.OWNER, 'TABLE', B.TABLESPACE_NAME, "
                               "B.PCT_FREE, B.PCT_USED, B.NUM_ROWS, B.AVG_ROW_LEN, B.BACKED_UP, "
                               "C.COMMENTS FROM ALL_TABLES B, ALL_TAB_COMMENTS C WHERE B.OWNER = "
                               "C.OWNER AND B.TABLE_NAME = C.TABLE_NAME AND B.OWNER ") +
                    own + QStringLiteral(" AND B.TABLE_NAME LIKE") + name);
        if (typeFilter == QLatin1String("INDEX"))
            return single(
                QStringLiteral("INDEX"),
                QStringLiteral(
                    "SELECT 'INDEX', INDEX_NAME, OWNER, 'INDEX', TABLE_NAME, TABLE_OWNER, "
                    "TABLE_TYPE, TABLESPACE_NAME, STATUS FROM ALL_INDEXES WHERE OWNER ") +
                    own + QStringLiteral(" AND INDEX_NAME LIKE") + name);
        if (typeFilter == QLatin1String("TRIGGER"))
            return single(QStringLiteral("TRIGGER"),
                          QStringLiteral(
                              "SELECT 'TRIGGER', TRIGGER_NAME, OWNER, 'TRIGGER', TRIGGER_TYPE, "
                              "TRIGGERING_EVENT, TABLE_NAME, TABLE_OWNER, STATUS FROM ALL_TRIGGERS "
                              "WHERE OWNER ") +
                              own + QStringLiteral(" AND TRIGGER_NAME LIKE") + name);
        if (typeFilter == QLatin1String("SEQUENCE"))
            return single(
                QStringLiteral("SEQUENCE"),
                QStringLiteral("SELECT 'SEQUENCE', SEQUENCE_NAME, SEQUENCE_OWNER, 'SEQUENCE', "
                               "LAST_NUMBER, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, "
                               "ORDER_FLAG, CACHE_SIZE FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER ") +
                    own + QStringLiteral(" AND SEQUENCE_NAME LIKE") + name);
        if (typeFilter == QLatin1String("CLUSTER"))
            return single(
                QStringLiteral("CLUSTER"),
                QStringLiteral(
                    "SELECT 'CLUSTER', CLUSTER_NAME, OWNER, 'CLUSTER', CLUSTER_TYPE, "
                    "TABLESPACE_NAME, PCT_FREE, PCT_USED FROM ALL_CLUSTERS WHERE OWNER ") +
                    own + QStringLiteral(" AND CLUSTER_NAME LIKE") + name);
        if (typeFilter == QLatin1String("SYNONYM"))
            return single(
                QStringLiteral("SYNONYM"),
                QStringLiteral("SELECT 'SYNONYM', SYNONYM_NAME, OWNER, 'SYNONYM', TABLE_NAME, "
                               "TABLE_OWNER, DB_LINK FROM ALL_SYNONYMS WHERE OWNER ") +
                    own + QStringLiteral(" AND SYNONYM_NAME LIKE") + name);
    }
    if (typeFilter == QLatin1String("SNAPSHOT"))
        return single(
            QStringLiteral("SNAPSHOT"),
            QStringLiteral("SELECT 'SNAPSHOT', NAME, OWNER, 'SNAPSHOT', MASTER, MASTER_OWNER, "
                           "MASTER_LINK, TYPE, LAST_REFRESH FROM ALL_SNAPSHOTS WHERE OWNER ") +
                own + QStringLiteral(" AND NAME LIKE") + name);
    if (typeFilter == QLatin1String("SNAPSHOT LOG"))
        return single(
            QStringLiteral("SNAPSHOTLOG"),
            QStringLiteral("SELECT 'SNAPSHOT LOG', MASTER, LOG_OWNER, 'SNAPSHOT LOG', LOG_TABLE, "
                           "CURRENT_SNAPSHOTS FROM ") +
                dbaOrUser + QStringLiteral("SNAPSHOT_LOGS WHERE LOG_OWNER ") + own +
                QStringLiteral(" AND MASTER LIKE") + name);
    if (typeFilter == QLatin1String("REFRESH GROUP"))
        return single(
            QStringLiteral("REFRESHGROUP"),
            QStringLiteral("SELECT 'REFRESH GROUP', RNAME, ROWNER, 'REFRESH GROUP', NEXT_DATE, "
                           "INTERVAL FROM ALL_REFRESH WHERE ROWNER ") +
                own + QStringLiteral(" AND RNAME LIKE") + name);
    if (typeFilter == QLatin1String("DATABASE LINK"))
        return single(
            QStringLiteral("DATABASELINK"),
            QStringLiteral(
                "SELECT 'DATABASE LINK', DB_LINK, OWNER, 'DATABASE LINK', USERNAME, HOST, "
                "CREATED FROM ") +
                dbaOrAll + QStringLiteral("DB_LINKS WHERE OWNER ") + own +
                QStringLiteral(" AND DB_LINK LIKE") + name);
    if (typeFilter == QLatin1String("CONSTRAINT"))
        return single(QStringLiteral("CONSTRAINT"),
                      QStringLiteral(
                          "SELECT 'CONSTRAINT', CONSTRAINT_NAME, OWNER, 'CONSTRAINT', "
                          "CONSTRAINT_TYPE, TABLE_NAME, STATUS FROM ALL_CONSTRAINTS WHERE OWNER ") +
                          own + QStringLiteral(" AND CONSTRAINT_NAME LIKE") + name);

    // Every type not returned above uses the SOURCE columns.
    st.columnSet = QStringLiteral("SOURCE");
    // Java objects show NVL(B.LONGNAME, A.OBJECT_NAME): the long name found through the outer join
    // on the short name, or the stored name when there is no match.
    if (isJavaType(typeFilter)) {
        st.lines
            << QStringLiteral(
                   "SELECT A.OBJECT_TYPE, NVL(B.LONGNAME, A.OBJECT_NAME) OBJECT_NAME, A.OWNER, "
                   "A.OBJECT_TYPE, DECODE(A.STATUS, 'INVALID', '*', ' ') STATUS, A.CREATED, "
                   "GREATEST(A.LAST_DDL_TIME, TO_DATE(A.TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')) "
                   "FROM ALL_OBJECTS A, JAVASNM B WHERE A.OWNER ") +
                   own + QStringLiteral(" AND A.OBJECT_TYPE LIKE ") + type +
                   QStringLiteral(" AND A.OBJECT_NAME LIKE") + name +
                   QStringLiteral(" AND A.OBJECT_NAME = B.SHORT(+)");
        return st;
    }
    // TABLE reaches this form only without treeData, while VIEW always does. Of the ALL_OBJECTS
    // forms, only this one joins the comments and so fills SOURCE's last column.
    if (typeFilter == QLatin1String("TABLE") || typeFilter == QLatin1String("VIEW")) {
        const QString b = QStringLiteral("B.");
        st.lines
            << QStringLiteral("SELECT B.OBJECT_TYPE, ") + nameExpression(options.serverVersion, b) +
                   QStringLiteral(
                       "B.OWNER, B.OBJECT_TYPE, DECODE(B.STATUS, 'INVALID', '*', ' ') STATUS, ")
            << QStringLiteral("B.CREATED, GREATEST(B.LAST_DDL_TIME, TO_DATE(B.TIMESTAMP, "
                              "'yyyy-mm-dd:hh24:mi:ss')), C.COMMENTS ")
            << QStringLiteral("FROM ALL_OBJECTS B, ALL_TAB_COMMENTS C WHERE B.OWNER = C.OWNER AND "
                              "B.OBJECT_NAME = C.TABLE_NAME ")
            << QStringLiteral("AND B.OWNER ") + own + QStringLiteral(" AND B.OBJECT_TYPE LIKE ") +
                   type + QStringLiteral(" AND B.OBJECT_NAME LIKE") + name;
        return st;
    }
    st.lines
        << QStringLiteral("SELECT OBJECT_TYPE, ") +
               nameExpression(options.serverVersion, QString()) +
               QStringLiteral("OWNER, OBJECT_TYPE, DECODE(STATUS, 'INVALID', '*', ' ') STATUS, ")
        << QStringLiteral(
               "CREATED, GREATEST(LAST_DDL_TIME, TO_DATE(TIMESTAMP, 'yyyy-mm-dd:hh24:mi:ss')) ")
        << QStringLiteral("FROM ALL_OBJECTS ");
    // A specific type or type pattern restricts OBJECT_TYPE. Only "%" goes on to the union below.
    if (typeFilter != QLatin1String("%")) {
        st.lines << QStringLiteral("WHERE OWNER ") + own +
                        QStringLiteral(" AND OBJECT_TYPE LIKE ") + type +
                        QStringLiteral(" AND OBJECT_NAME LIKE") + name;
        return st;
    }
    // For all types, ALL_OBJECTS is joined by UNION ALL with snapshots, snapshot logs, database
    // links and refresh groups. UNION ALL needs equal column counts, so each of these selects
    // seven columns, using a blank status '  ' and repeating its one date as both the created and
    // the updated value.
    st.lines << QStringLiteral("WHERE OWNER ") + own + QStringLiteral(" AND OBJECT_NAME LIKE") +
                    name;
    const QString unionAll = QStringLiteral("UNION ALL");
    st.lines
        << unionAll
        << QStringLiteral(
               "SELECT 'SNAPSHOT', NAME, OWNER, 'SNAPSHOT', '  ', LAST_REFRESH, LAST_REFRESH FROM "
               "ALL_SNAPSHOTS WHERE OWNER ") +
               own + QStringLiteral(" AND NAME LIKE") + name
        << unionAll
        << QStringLiteral(
               "SELECT 'SNAPSHOT LOG', MASTER, LOG_OWNER, 'SNAPSHOT LOG', '  ', CURRENT_SNAPSHOTS, "
               "CURRENT_SNAPSHOTS FROM ") +
               dbaOrUser + QStringLiteral("SNAPSHOT_LOGS WHERE LOG_OWNER ") + own +
               QStringLiteral(" AND MASTER LIKE") + name
        << unionAll
        << QStringLiteral("SELECT 'DATABASE LINK', DB_LINK, OWNER, 'DATABASE LINK', '  ', CREATED, "
                          "CREATED FROM ") +
               dbaOrAll + QStringLiteral("DB_LINKS WHERE OWNER ") + own +
               QStringLiteral(" AND DB_LINK LIKE") + name
        << unionAll
        << QStringLiteral(
               "SELECT 'REFRESH GROUP', RNAME, ROWNER, 'REFRESH GROUP', '  ', NEXT_DATE, NEXT_DATE "
               "FROM ALL_REFRESH WHERE ROWNER ") +
               own + QStringLiteral(" AND RNAME LIKE") + name;
    return st;
}

// Users are sorted, and with userFirst the connected user moves to the front, but only if present.
// Each project becomes a root holding only its member users, and the database root always comes
// last with all users and PUBLIC.
QList<TreeNode> treeLayout(const TreeInput &input)
{
    QStringList users = input.users;
    users.sort();
    if (input.userFirst && users.removeOne(input.connectedUser))
        users.prepend(input.connectedUser);
    const QString publicName = QStringLiteral("PUBLIC");
    // The connected user is marked OwnUser, every other user User.
    auto userNode = [&](const QString &user) {
        return TreeNode{user,
                        user == input.connectedUser ? int(VxType::OwnUser) : int(VxType::User),
                        NodeKind::User,
                        {}};
    };
    auto typeNode = [](int code) { return TreeNode{TypeNameOf(code), code, NodeKind::Type, {}}; };
    // Only synonyms and database links get a PUBLIC node.
    auto hasPublicObjects = [](int code) {
        return code == VxType::Synonym || code == VxType::DatabaseLink;
    };

    // userOrder nests types under users; otherwise users are nested under types. In user order a
    // single PUBLIC node with the public types comes last. In type order PUBLIC appears only under
    // synonyms and database links. For example, types TABLE and SYNONYM in type order give TABLE
    // with the users, and SYNONYM with the users plus PUBLIC.
    auto fill = [&](TreeNode &root, const QStringList &rootUsers, bool withPublic) {
        if (input.userOrder) {
            for (const QString &user : rootUsers) {
                TreeNode u = userNode(user);
                for (int code : input.types)
                    u.children << typeNode(code);
                root.children << u;
            }
            if (withPublic) {
                TreeNode pub{publicName, VxType::User, NodeKind::User, {}};
                for (int code : input.types)
                    if (hasPublicObjects(code))
                        pub.children << typeNode(code);
                root.children << pub;
            }
        } else {
            for (int code : input.types) {
                TreeNode t = typeNode(code);
                for (const QString &user : rootUsers)
                    t.children << userNode(user);
                if (withPublic && hasPublicObjects(code))
                    t.children << TreeNode{publicName, VxType::User, NodeKind::User, {}};
                root.children << t;
            }
        }
    };

    QList<TreeNode> roots;
    for (const auto &[name, members] : input.projects) {
        TreeNode root{name, VxType::Project, NodeKind::Project, {}};
        QStringList rootUsers;
        // Filtering the sorted list keeps its order within each project. PUBLIC is added by fill,
        // and only when the project's members name it.
        for (const QString &user : users)
            if (members.contains(user))
                rootUsers << user;
        fill(root, rootUsers, members.contains(publicName));
        roots << root;
    }
    TreeNode database{input.connectString, VxType::Database, NodeKind::Database, {}};
    // The database root always gets every user and PUBLIC.
    fill(database, users, true);
    roots << database;
    return roots;
}

} // namespace ObjectList
