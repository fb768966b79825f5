#pragma once

// One statement of typed SQL on a query component, as the SQL window runs each
// statement of its text: remark lines stripped, bind checking by the CREATE rule,
// bind values from the grid, then opened as a result set or executed as the server's
// statement type says. Server errors propagate to the caller.

#include <QStringList>

#include <functional>

class TvxOraQuery;
class TvxBindValues;

class TvxSqlStatementRun
{
public:
    enum Outcome {
        Skipped,    // only blank and remark lines: nothing sent, the run goes on
        NeedsBinds, // bind values must be typed first: the whole run stops
        Opened,     // a query, open on the component
        Executed,   // anything else; rowsAffected() holds the server's count
    };

    // binds: the SQL window's grid; without one, a statement with binds needs values.
    TvxSqlStatementRun(TvxOraQuery *query, TvxBindValues *binds) : m_query(query), m_binds(binds) {}

    Outcome run(const QStringList &lines);
    // Called after the statement is prepared and before a query opens or a statement
    // executes, with the server's statement type (OCI_STMT_*).
    std::function<void(int statementType)> beforeRun;
    // Called after a statement other than a query has executed (not after an error).
    std::function<void(int statementType)> afterExecute;
    int rowsAffected() const { return m_rowsAffected; }
    // Blank and remark lines before the text sent: where the sent text begins among the
    // statement's lines.
    int skippedLines() const { return m_skippedLines; }

private:
    TvxOraQuery *m_query;
    TvxBindValues *m_binds;
    int m_rowsAffected = -1;
    int m_skippedLines = 0;
};
