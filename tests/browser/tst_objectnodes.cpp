// The object list's tree and node filters as plain functions, without a window or a
// server: the tree for both orders, projects and PUBLIC; which types a server version
// and the settings let into it; what each node lists; the statement for each type.
#include "browser/objectlist.h"
#include "core/settings.h"
#include "core/typecatalog.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using ObjectList::NodeKind;
using ObjectList::TreeInput;
using ObjectList::TreeNode;

// A node's caption with a mark for its kind and icon (database "@", project "#", the
// connected user "*", any other user or a type nothing), then its children in
// brackets. A kind and icon that do not belong together show as "?kind/icon".
QString outline(const TreeNode &n)
{
    // The fallback mark holds the numeric kind and icon, so a kind and icon that do not belong
    // together show up in a failed comparison. Each pairing that does belong below either replaces
    // this mark or clears it.
    QString mark = QStringLiteral("?%1/%2").arg(int(n.kind)).arg(n.icon);
    // A User node shows "*" only with the OwnUser icon and nothing with the User icon. A Type node
    // passes only when its icon equals TypeCodeOf of its own caption, so a TABLE node must carry
    // the code looked up for "TABLE".
    if (n.kind == NodeKind::Database && n.icon == VxType::Database)
        mark = "@";
    else if (n.kind == NodeKind::Project && n.icon == VxType::Project)
        mark = "#";
    else if (n.kind == NodeKind::User && n.icon == VxType::OwnUser)
        mark = "*";
    else if ((n.kind == NodeKind::User && n.icon == VxType::User) ||
             (n.kind == NodeKind::Type && n.icon == TypeCodeOf(n.text)))
        mark.clear();
    // Children are outlined recursively, so a whole subtree nests into one string. A leaf gets no
    // brackets, which is why a PUBLIC node with no offered public type prints as bare "PUBLIC".
    QStringList children;
    for (const TreeNode &c : n.children)
        children << outline(c);
    // Example: caption SCOTT with kind User, icon OwnUser and children TABLE and SYNONYM gives
    // "SCOTT*(TABLE,SYNONYM)".
    return n.text + mark + (children.isEmpty() ? QString() : "(" + children.join(',') + ")");
}

// Roots are joined by single spaces and children by commas, so project roots and the database root
// read as "P1#(...) DEMO@(...)".
QString outline(const QList<TreeNode> &roots)
{
    QStringList out;
    for (const TreeNode &r : roots)
        out << outline(r);
    return out.join(' ');
}

// The types the browser offers in its tree for a server version and settings.
QList<int> shownTypes(const Settings &settings, int serverVersion)
{
    QList<int> codes;
    // Codes are walked in ascending order from FirstBrowserType to LastBrowserType, so the result
    // keeps the catalog's order. A code is kept only if both the settings and the server version
    // allow it, so either check alone removes it.
    for (int code = VxType::FirstBrowserType; code <= VxType::LastBrowserType; ++code)
        if (isTypeShown(code, settings) && isTypeOffered(code, serverVersion))
            codes << code;
    return codes;
}

using Projects = QList<std::pair<QString, QStringList>>;

// The tree's order, and whether the connected user comes first.
enum Order { ByUser, ByUserOwnFirst, ByType, ByTypeOwnFirst };

// The expected trees show the layout rules. Users are sorted whatever their input order, and
// own-first moves the connected user to the front only when that user is among the users. PUBLIC
// always comes last. Project roots come before the database root in their given order and keep
// only users that exist, plus PUBLIC when it is listed. A project with no existing user stays as a
// root with no children.
TEST(ObjectTree, LayoutForOrdersProjectsAndPublic)
{
    // Only SYNONYM of this pair shows under PUBLIC, so these cases also check that PUBLIC gets a
    // narrower type list than the users.
    const QList<int> tableSynonym = {VxType::Table, VxType::Synonym};
    const struct
    {
        const char *what;
        QStringList users;
        QString connected;
        Order order;
        QList<int> types;
        Projects projects;
        const char *tree;
    } cases[] = {
        {"user order, users sorted again",
         {"SYS", "SCOTT", "HR"},
         "SCOTT",
         ByUser,
         tableSynonym,
         {},
         "DEMO@(HR(TABLE,SYNONYM),SCOTT*(TABLE,SYNONYM),SYS(TABLE,SYNONYM),PUBLIC(SYNONYM))"},
        {"user order, connected user first",
         {"HR", "SCOTT", "SYS"},
         "SCOTT",
         ByUserOwnFirst,
         tableSynonym,
         {},
         "DEMO@(SCOTT*(TABLE,SYNONYM),HR(TABLE,SYNONYM),SYS(TABLE,SYNONYM),PUBLIC(SYNONYM))"},
        {"connected user first, but not among the users",
         {"HR", "SYS"},
         "SCOTT",
         ByUserOwnFirst,
         {VxType::Table},
         {},
         "DEMO@(HR(TABLE),SYS(TABLE),PUBLIC)"},
        {"object order",
         {"SYS", "HR", "SCOTT"},
         "SCOTT",
         ByType,
         tableSynonym,
         {},
         "DEMO@(TABLE(HR,SCOTT*,SYS),SYNONYM(HR,SCOTT*,SYS,PUBLIC))"},
        {"object order, connected user first",
         {"HR", "SCOTT", "SYS"},
         "SCOTT",
         ByTypeOwnFirst,
         {VxType::DatabaseLink},
         {},
         "DEMO@(DATABASE LINK(SCOTT*,HR,SYS,PUBLIC))"},
        {"object order, no type with public objects",
         {"HR", "SCOTT"},
         "HR",
         ByType,
         {VxType::Index, VxType::View},
         {},
         "DEMO@(INDEX(HR*,SCOTT),VIEW(HR*,SCOTT))"},
        {"no users readable",
         {},
         "SCOTT",
         ByUserOwnFirst,
         tableSynonym,
         {},
         "DEMO@(PUBLIC(SYNONYM))"},
        {"projects first, only their users that exist, PUBLIC when listed",
         {"HR", "SCOTT", "SYS"},
         "SCOTT",
         ByUser,
         tableSynonym,
         {{"P1", {"SCOTT", "HR"}}, {"P2", {"GONE", "PUBLIC", "HR"}}},
         "P1#(HR(TABLE,SYNONYM),SCOTT*(TABLE,SYNONYM)) P2#(HR(TABLE,SYNONYM),PUBLIC(SYNONYM)) "
         "DEMO@(HR(TABLE,SYNONYM),SCOTT*(TABLE,SYNONYM),SYS(TABLE,SYNONYM),PUBLIC(SYNONYM))"},
        {"projects in object order, connected user first",
         {"HR", "SCOTT", "SYS"},
         "SCOTT",
         ByTypeOwnFirst,
         tableSynonym,
         {{"P1", {"HR", "SCOTT"}}, {"P2", {"PUBLIC", "HR"}}},
         "P1#(TABLE(SCOTT*,HR),SYNONYM(SCOTT*,HR)) P2#(TABLE(HR),SYNONYM(HR,PUBLIC)) "
         "DEMO@(TABLE(SCOTT*,HR,SYS),SYNONYM(SCOTT*,HR,SYS,PUBLIC))"},
        {"a project of no existing user",
         {"HR"},
         "HR",
         ByUser,
         {VxType::Table},
         {{"OLD", {"GONE"}}},
         "OLD# DEMO@(HR*(TABLE),PUBLIC)"},
    };
    for (const auto &c : cases) {
        TreeInput in;
        in.connectString = "DEMO";
        in.connectedUser = c.connected;
        in.users = c.users;
        // Both own-first orders set userFirst, and both user orders set userOrder; together the
        // two flags encode all four Order values.
        in.userFirst = c.order == ByUserOwnFirst || c.order == ByTypeOwnFirst;
        in.userOrder = c.order == ByUser || c.order == ByUserOwnFirst;
        in.types = c.types;
        in.projects = c.projects;
        // The case's description is streamed after a failure, so a mismatch names the case it came
        // from.
        EXPECT_EQ(outline(ObjectList::treeLayout(in)).toStdString(), c.tree) << c.what;
    }
}

// There is one user, HR, and no projects, so each case checks the full type list under HR and the
// PUBLIC node. With no flag off, 73400 lacks the Java and object types, 80000 lacks only the Java
// types, and 80100 lacks none.
TEST(ObjectTree, ServerVersionAndTypeFlagsChooseTheTypes)
{
    // This is the order shownTypes yields. Each case removes its missing entries and compares the
    // joined strings, so order is checked as well as membership.
    const QStringList all = {
        "TABLE",         "INDEX",         "VIEW",    "JAVA SOURCE",  "JAVA CLASS", "JAVA RESOURCE",
        "PROCEDURE",     "FUNCTION",      "PACKAGE", "PACKAGE BODY", "TYPE",       "TYPE BODY",
        "TRIGGER",       "SEQUENCE",      "CLUSTER", "SYNONYM",      "SNAPSHOT",   "SNAPSHOT LOG",
        "REFRESH GROUP", "DATABASE LINK", "LIBRARY", "CONSTRAINT"};
    const QStringList java = {"JAVA SOURCE", "JAVA CLASS", "JAVA RESOURCE"};
    const QStringList objectTypes = {"TYPE", "TYPE BODY", "LIBRARY"};
    const struct
    {
        int version;
        // Member pointers let each case name the Settings flags it clears. The cases with no flag
        // off expect nothing missing at 80100, which requires every one of these flags to be on in
        // a default Settings.
        QList<bool Settings::*> off;
        QStringList missing; // from the full list under a user
        const char *publicNode;
    } cases[] = {
        {73400, {}, java + objectTypes, "PUBLIC(SYNONYM,DATABASE LINK)"},
        {80000, {}, java, "PUBLIC(SYNONYM,DATABASE LINK)"},
        {80100, {}, {}, "PUBLIC(SYNONYM,DATABASE LINK)"},
        {90200,
         {&Settings::TypeIndex, &Settings::TypeSynonym},
         {"INDEX", "SYNONYM"},
         "PUBLIC(DATABASE LINK)"},
        {90200,
         {&Settings::TypeSynonym, &Settings::TypeDBLink},
         {"SYNONYM", "DATABASE LINK"},
         "PUBLIC"},
        {90200,
         {&Settings::TypeJavaS, &Settings::TypePackB, &Settings::TypeSnaplog, &Settings::TypeConst},
         {"JAVA SOURCE", "PACKAGE BODY", "SNAPSHOT LOG", "CONSTRAINT"},
         "PUBLIC(SYNONYM,DATABASE LINK)"},
        // A flag off and a version gate on the same type.
        {80000,
         {&Settings::TypeLibrary, &Settings::TypeJavaC},
         java + QStringList{"LIBRARY"},
         "PUBLIC(SYNONYM,DATABASE LINK)"},
    };
    for (const auto &c : cases) {
        Settings settings;
        // Each case starts from a fresh Settings and clears only its own flags through the member
        // pointers, so no case affects another.
        for (bool Settings::*flag : c.off)
            settings.*flag = false;
        TreeInput in;
        in.connectString = "DEMO";
        in.connectedUser = "HR";
        in.users = {"HR"};
        in.types = shownTypes(settings, c.version);
        const QList<TreeNode> tree = ObjectList::treeLayout(in);
        // Without projects the only root is DEMO, and with the single user HR its children are HR
        // then PUBLIC. These ASSERTs stop the whole test before indexing past the end.
        ASSERT_EQ(tree.size(), 1);
        ASSERT_EQ(tree[0].children.size(), 2);
        QStringList expected = all;
        for (const QString &type : c.missing)
            expected.removeAll(type);
        QStringList under;
        for (const TreeNode &t : tree[0].children[0].children)
            under << t.text;
        EXPECT_EQ(under.join(',').toStdString(), expected.join(',').toStdString())
            << c.version << " " << c.missing.join(',').toStdString();
        // PUBLIC takes only SYNONYM and DATABASE LINK from the offered types. With both of them
        // off it prints bare.
        EXPECT_EQ(outline(tree[0].children[1]).toStdString(), c.publicNode) << c.version;
    }
}

// The node at a path of captions, its level and its root.
struct Found
{
    // These point into the QList given to nodeAt, so they stay valid only while that list lives
    // unchanged.
    const TreeNode *node = nullptr, *parent = nullptr, *root = nullptr;
    // Starting at -1 makes a root level 0 after the first step, which is the level filterForNode
    // expects for roots.
    int level = -1;
};
// Descends one caption per step through the children of the last match. Any caption not found
// returns an empty Found whose node is null.
Found nodeAt(const QList<TreeNode> &roots, const QStringList &path)
{
    Found f;
    const QList<TreeNode> *level = &roots;
    for (const QString &text : path) {
        const TreeNode *next = nullptr;
        // If siblings share a caption, the last one wins, because the loop keeps overwriting next.
        for (const TreeNode &n : *level)
            if (n.text == text)
                next = &n;
        if (!next)
            return {};
        f.parent = f.node;
        f.node = next;
        // The root is set at the first step only and then carried along.
        f.root = f.root ? f.root : next;
        ++f.level;
        level = &next->children;
    }
    return f;
}

// Roots list only when level0 is set, and second-level nodes only when level1 is set; third-level
// nodes list with neither. A named user becomes a LIKE condition, while a project root, or a type
// node under one, uses the project's IN list. Quotes in owner names come out doubled.
TEST(ObjectTree, EachNodeListsItsOwnersAndTypes)
{
    const Projects projects = {{"P1", {"SCOTT", "O'NEIL"}}};
    const struct
    {
        Order order;
        const char *path;
        bool level0, level1; // the settings that let roots and second levels list
        bool lists;
        const char *owner, *type; // owner condition, type filter
    } cases[] = {
        {ByUser, "DEMO", true, false, true, "LIKE '%'", "%"},
        {ByUser, "DEMO", false, true, false, "", ""},
        {ByUser, "P1", true, false, true, "IN ('SCOTT','O''NEIL')", "%"},
        {ByUser, "DEMO/SCOTT", false, true, true, "LIKE 'SCOTT'", "%"},
        {ByUser, "DEMO/SCOTT", true, false, false, "", ""},
        {ByUser, "DEMO/PUBLIC", false, true, true, "LIKE 'PUBLIC'", "%"},
        {ByUser, "DEMO/SCOTT/TABLE", false, false, true, "LIKE 'SCOTT'", "TABLE"},
        {ByUser, "DEMO/PUBLIC/SYNONYM", false, false, true, "LIKE 'PUBLIC'", "SYNONYM"},
        // A user node below a project names its owner: the project's list is not used.
        {ByUser, "P1/O'NEIL/TABLE", false, false, true, "LIKE 'O''NEIL'", "TABLE"},
        {ByUser, "P1/O'NEIL", false, true, true, "LIKE 'O''NEIL'", "%"},
        {ByType, "DEMO", true, true, true, "LIKE '%'", "%"},
        {ByType, "DEMO/SYNONYM", false, true, true, "LIKE '%'", "SYNONYM"},
        {ByType, "DEMO/SYNONYM", true, false, false, "", ""},
        {ByType, "P1/TABLE", false, true, true, "IN ('SCOTT','O''NEIL')", "TABLE"},
        {ByType, "DEMO/TABLE/SCOTT", false, false, true, "LIKE 'SCOTT'", "TABLE"},
        {ByType, "DEMO/SYNONYM/PUBLIC", false, false, true, "LIKE 'PUBLIC'", "SYNONYM"},
        {ByType, "P1/TABLE/O'NEIL", false, false, true, "LIKE 'O''NEIL'", "TABLE"},
    };
    for (const auto &c : cases) {
        TreeInput in;
        in.connectString = "DEMO";
        in.connectedUser = "SCOTT";
        in.users = {"HR", "O'NEIL", "SCOTT"};
        // Only the two orders without own-first are used here; userFirst keeps its default value.
        in.userOrder = c.order == ByUser;
        in.types = {VxType::Table, VxType::Synonym};
        in.projects = projects;
        const QList<TreeNode> roots = ObjectList::treeLayout(in);
        const QString where =
            QString::fromUtf8(c.path) + (c.order == ByUser ? " by user" : " by type");
        const Found f = nodeAt(roots, QString::fromUtf8(c.path).split('/'));
        ASSERT_NE(f.node, nullptr) << where.toStdString();
        // The parent's caption is passed so a third-level node can name its owner or type from
        // above. A root has no parent and passes an empty string.
        const ObjectList::NodeFilter filter =
            ObjectList::filterForNode(f.level, f.node->text, f.parent ? f.parent->text : QString(),
                                      c.order == ByUser, c.level0, c.level1);
        EXPECT_EQ(filter.list, c.lists) << where.toStdString();
        if (!c.lists)
            continue;
        // As the browser does: a project root's schemas stand for "every owner".
        QStringList schemas;
        // Schemas is filled only when the node's root is a project of that name. Under DEMO it
        // stays empty, and every expected condition there is a LIKE form.
        for (const auto &[name, members] : projects)
            if (f.root->kind == NodeKind::Project && name == f.root->text)
                schemas = members;
        EXPECT_EQ(ObjectList::ownerCondition(filter.owner, schemas).toStdString(), c.owner)
            << where.toStdString();
        EXPECT_EQ(filter.type.toStdString(), c.type) << where.toStdString();
    }
    // Below the second level there is nothing the tree offers to list.
    EXPECT_FALSE(ObjectList::filterForNode(3, "X", "Y", true, true, true).list);
    // Level -1, what an empty Found carries, lists nothing either, so only levels 0 to 2 can list.
    EXPECT_FALSE(ObjectList::filterForNode(-1, "X", "", false, true, true).list);
}

// With find and auto on, the trimmed text is wrapped in "%...%" unless it already holds a "%".
// With auto off, the trimmed text is used as typed. Find off or blank text gives "%". Quotes are
// left alone here; the statement test shows they are doubled later.
TEST(ObjectTree, NameFilterAsTyped)
{
    const struct
    {
        bool findOn, findAuto;
        const char *typed, *filter;
    } cases[] = {
        {true, true, "ABC", "%ABC%"},   {true, true, "AB%C", "AB%C"}, {true, false, " ABC ", "ABC"},
        {false, true, "ABC", "%"},      {true, true, "  ", "%"},      {true, false, "", "%"},
        {true, true, " A'B ", "%A'B%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ObjectList::nameFilter(c.findOn, c.findAuto, c.typed).toStdString(), c.filter)
            << c.typed << " find " << c.findOn << " auto " << c.findAuto;
}

// The views each part of a statement reads, in order ("A B, C D|E").
QString viewsOf(const QString &text)
{
    // Lazily matches from each FROM to the nearest WHERE after it. Dot also matches newlines, so a
    // part spread over lines still matches. A FROM with no later WHERE contributes nothing.
    static const QRegularExpression from(QStringLiteral("FROM\\s+(.*?)\\s+WHERE"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList views;
    for (auto it = from.globalMatch(text); it.hasNext();)
        views << it.next().captured(1);
    return views.join('|');
}

// Without details, most types read ALL_OBJECTS with the SOURCE column set and an explicit type
// condition. With details, TABLE, INDEX, TRIGGER, SEQUENCE, CLUSTER and SYNONYM switch to their
// own view, while VIEW and PROCEDURE stay on ALL_OBJECTS. The dba flag changes only SNAPSHOT LOG
// and DATABASE LINK.
TEST(ObjectTree, StatementForEachTypeDetailsAndDbaFlag)
{
    const struct
    {
        const char *type;
        bool details, dba;
        const char *columnSet, *views;
        bool typeCondition; // the type filter itself is part of the statement
    } cases[] = {
        {"TABLE", false, false, "SOURCE", "ALL_OBJECTS B, ALL_TAB_COMMENTS C", true},
        {"TABLE", true, false, "TABLE", "ALL_TABLES B, ALL_TAB_COMMENTS C", false},
        {"VIEW", true, false, "SOURCE", "ALL_OBJECTS B, ALL_TAB_COMMENTS C", true},
        {"INDEX", false, false, "SOURCE", "ALL_OBJECTS", true},
        {"INDEX", true, false, "INDEX", "ALL_INDEXES", false},
        {"TRIGGER", true, false, "TRIGGER", "ALL_TRIGGERS", false},
        {"SEQUENCE", false, true, "SOURCE", "ALL_OBJECTS", true},
        {"SEQUENCE", true, false, "SEQUENCE", "ALL_SEQUENCES", false},
        {"CLUSTER", true, false, "CLUSTER", "ALL_CLUSTERS", false},
        {"SYNONYM", false, false, "SOURCE", "ALL_OBJECTS", true},
        {"SYNONYM", true, false, "SYNONYM", "ALL_SYNONYMS", false},
        {"PROCEDURE", true, true, "SOURCE", "ALL_OBJECTS", true},
        {"PACKAGE BODY", false, false, "SOURCE", "ALL_OBJECTS", true},
        {"JAVA CLASS", true, false, "SOURCE", "ALL_OBJECTS A, JAVASNM B", true},
        {"JAVA RESOURCE", false, true, "SOURCE", "ALL_OBJECTS A, JAVASNM B", true},
        {"SNAPSHOT", false, false, "SNAPSHOT", "ALL_SNAPSHOTS", false},
        {"SNAPSHOT LOG", false, false, "SNAPSHOTLOG", "USER_SNAPSHOT_LOGS", false},
        {"SNAPSHOT LOG", true, true, "SNAPSHOTLOG", "DBA_SNAPSHOT_LOGS", false},
        {"REFRESH GROUP", false, false, "REFRESHGROUP", "ALL_REFRESH", false},
        {"DATABASE LINK", true, false, "DATABASELINK", "ALL_DB_LINKS", false},
        {"DATABASE LINK", false, true, "DATABASELINK", "DBA_DB_LINKS", false},
        {"CONSTRAINT", false, false, "CONSTRAINT", "ALL_CONSTRAINTS", false},
        {"%", false, false, "SOURCE",
         "ALL_OBJECTS|ALL_SNAPSHOTS|USER_SNAPSHOT_LOGS|ALL_DB_LINKS|ALL_REFRESH", false},
        {"%", true, true, "SOURCE",
         "ALL_OBJECTS|ALL_SNAPSHOTS|DBA_SNAPSHOT_LOGS|DBA_DB_LINKS|ALL_REFRESH", false},
    };
    // An owner condition and a name filter no part may lose; the quote in the name
    // must not end its literal.
    const QString owner = "IN ('SCOTT','O''NEIL')";
    // The name holds both a quote and a "%". The expected "LIKE'E''%'" shows the quote doubled,
    // the "%" kept as a wildcard, and no space after LIKE.
    const QString name = "E'%";
    for (const auto &c : cases) {
        ObjectList::ListOptions options;
        options.treeData = c.details;
        options.dba = c.dba;
        const ObjectList::Statement st = ObjectList::listStatement(c.type, owner, name, options);
        const QString text = st.text();
        const std::string what =
            std::string(c.type) + (c.details ? " details" : "") + (c.dba ? " dba" : "");
        EXPECT_EQ(st.columnSet.toStdString(), c.columnSet) << what;
        EXPECT_EQ(viewsOf(text).toStdString(), c.views) << what;
        // Each part starts with one FROM, so this count is the number of parts. The owner
        // condition followed by AND, and the escaped name filter, must each appear that many
        // times.
        const int parts = text.count("FROM ");
        EXPECT_EQ(text.count(" " + owner + " AND "), parts) << what << "\n" << text.toStdString();
        EXPECT_EQ(text.count("LIKE'E''%'"), parts) << what;
        // Example: TABLE without details reads ALL_OBJECTS and carries "OBJECT_TYPE LIKE 'TABLE'".
        // For "%", every part is expected to have no OBJECT_TYPE LIKE '%' condition.
        EXPECT_EQ(text.contains("OBJECT_TYPE LIKE '" + QString(c.type) + "'"), c.typeCondition)
            << what;
        // The union of every type puts each branch on its own line.
        EXPECT_EQ(st.lines.count("UNION ALL"), QString(c.type) == "%" ? 4 : 0) << what;
    }
}

// At 80000 and above, the object name gets "." and SUBOBJECT_NAME appended through DECODE when
// that column is not null; below 80000 the plain OBJECT_NAME is read. VIEW reads through alias B,
// so its columns carry a "B." prefix, while PROCEDURE and "%" use none.
TEST(ObjectTree, OldServersHaveNoSubobjectNames)
{
    // Every %1 is replaced by the same argument, the alias prefix "B." or an empty string.
    const QString subobject =
        "OBJECT_NAME || DECODE(%1SUBOBJECT_NAME , NULL, NULL, '.' || %1SUBOBJECT_NAME) "
        "OBJECT_NAME, %1OWNER";
    const struct
    {
        const char *type;
        int version;
        QString name;
    } cases[] = {
        {"VIEW", 73400, "B.OBJECT_NAME, B.OWNER"},
        {"VIEW", 80000, "B." + subobject.arg("B.")},
        {"PROCEDURE", 73400, "SELECT OBJECT_TYPE, OBJECT_NAME, OWNER"},
        {"PROCEDURE", 90200, "SELECT OBJECT_TYPE, " + subobject.arg("")},
        {"%", 73400, "SELECT OBJECT_TYPE, OBJECT_NAME, OWNER"},
        {"%", 80100, "SELECT OBJECT_TYPE, " + subobject.arg("")},
    };
    for (const auto &c : cases) {
        ObjectList::ListOptions options;
        options.serverVersion = c.version;
        const QString text = ObjectList::listStatement(c.type, "LIKE 'A'", "%", options).text();
        EXPECT_TRUE(text.contains(c.name)) << c.type << " " << c.version << "\n"
                                           << text.toStdString();
        // SUBOBJECT_NAME must be absent from the whole statement below 80000 and present from
        // 80000 on. All other options keep their defaults.
        EXPECT_EQ(text.contains("SUBOBJECT_NAME"), c.version >= 80000) << c.type << c.version;
    }
}

} // namespace
