/*
 * Runs one statement. cleanStatement strips it and blank ones are skipped; parameters are scanned
 * or cleared, and values are taken from the grid (MustAsk when there is no grid and parameters
 * exist). The statement is then prepared and opened as a query, or executed with its row count and
 * output binds read back.
 */
#include "sql/sqlrun.h"

#include "core/sqlsplit.h"
#include "oracle/ociquery.h"
#include "sql/bindgrid.h"

TvxSqlStatementRun::Outcome TvxSqlStatementRun::run(const QStringList &lines)
{
    // Stays -1 for skipped, waiting and opened statements; only an execution sets it.
    m_rowsAffected = -1;
    const VxSql::CleanStatement statement = VxSql::cleanStatement(lines);
    m_skippedLines = statement.skippedLines;
    if (statement.empty)
        return Skipped;
    m_query->Close();
    m_query->ParamCheck = statement.paramCheck;
    // Without the scan the component keeps the list it had: the names of an earlier
    // statement would be bound to this one.
    if (!statement.paramCheck)
        m_query->Params().Clear();
    m_query->SetSQL(statement.lines);

    TOciParams &params = m_query->Params();
    const TvxBindValues::Outcome binds = m_binds              ? m_binds->collect(params)
                                         : params.Count() > 0 ? TvxBindValues::MustAsk
                                                              : TvxBindValues::NoBinds;
    if (binds == TvxBindValues::MustAsk)
        return NeedsBinds;

    m_query->Prepare();
    const int type = m_query->statementType();
    if (beforeRun)
        beforeRun(type);
    if (type == OCI_STMT_SELECT) {
        m_query->Open();
        return Opened;
    }
    m_query->ExecSQL();
    m_rowsAffected = m_query->RowsAffected();
    if (m_binds && params.Count() > 0)
        m_binds->readBack(params);
    if (afterExecute)
        afterExecute(type);
    return Executed;
}
