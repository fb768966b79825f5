#pragma once

// The logic of procedure execution: the members of a package, the argument tree read
// from ALL_ARGUMENTS, the anonymous block that calls the program with its binds, and
// the results text. Plain Qt Core over the access layer, no widgets.

#include <QList>
#include <QString>
#include <QStringList>

class TOCIQuery;

namespace ExecProc {

// Node images: the direction of an argument.
enum Image { ImageResult = 79, ImageIn = 80, ImageOut = 81, ImageInOut = 82 };

struct ArgNode
{
    int position = 0, sequence = 0, level = 0;
    QString name, dataType, defaultValue, inOut;
    QString length, precision, scale;
    QString typeOwner, typeName, typeSubname;
    int parent = -1; // index of the parent node, -1 at the top
    int image = ImageIn;
    QString declaredType; // column 2
    QString value;        // column 1, edited by the user
    QString text() const; // ARGUMENT_NAME, or "RESULT" for a function's result
    bool isBoolean() const { return dataType == QLatin1String("PL/SQL BOOLEAN"); }
    // Records and tables: declared in the block, never bound themselves.
    bool isComposite() const;
};

// A member of a package or type: its name and its own OVERLOAD value (empty when the
// name is not overloaded).
struct Member
{
    QString name;
    QString overload;
};

const char *memberSql();
// The rows of memberSql, by name and then by overload number.
QList<Member> membersFromRows(const QList<QStringList> &rows);

// The argument query: of a member (with or without its overload) or of a stand-alone
// program. Binds :OWNER, :NAME, :SUBNAME, :OVERLOAD.
QString argumentSql(int serverVersion, bool member, bool overload);

// The call's program: name (+ "." + member), with the schema in front when it is not
// the log-on user's.
QString programName(const QString &schema, const QString &name, const QString &member,
                    const QString &userName);

class ArgumentTree
{
public:
    // Rows of argumentSql in their order; the declared types are written relative to
    // the log-on user.
    void load(const QList<QStringList> &rows, const QString &userName);
    void clear() { m_nodes.clear(); }

    int count() const { return int(m_nodes.size()); }
    const ArgNode &node(int i) const { return m_nodes[i]; }
    ArgNode &node(int i) { return m_nodes[i]; }
    const QList<ArgNode> &nodes() const { return m_nodes; }
    QList<int> children(int i) const;

    // The variable suffix of a node ("2", "2.FIELD", "3(i)") and its display path
    // (names also at the top).
    QString suffix(int i) const;
    QString path(int i) const;

    // The anonymous block, one line per entry. With `named` the arguments are passed
    // by name, so that a call of an overloaded member reaches the chosen overload.
    QStringList block(const QString &program, bool debug = false, bool named = false) const;
    // Binds the nodes' values to the query's parameters (named by the node indexes);
    // returns the nodes that were bound, in tree order.
    QList<int> bind(TOCIQuery &query) const;
    // The parameter values after a run: one line per bound node.
    QStringList parameterLines(const TOCIQuery &query, const QList<int> &bound) const;

private:
    QString buildName(int i, bool pathNames) const;
    QList<ArgNode> m_nodes;
};

// The output text: parameter values, an empty line and the DBMS_OUTPUT lines.
QStringList resultsText(const QStringList &parameterLines, const QStringList &outputLines);

} // namespace ExecProc
