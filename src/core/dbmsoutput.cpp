/*
 * Reads back the session's DBMS_OUTPUT by running the GET_LINE block once per line on a query tied
 * to the named database. Each line is appended until the status bind is NULL or nonzero, or the
 * line cap is hit.
 */
#include "core/dbmsoutput.h"

#include "oracle/ociquery.h"

namespace DbmsOutput {

QStringList getLineCall()
{
    return {QStringLiteral("BEGIN DBMS_OUTPUT.GET_LINE(:LINE, :STATUS); END;")};
}

void readLines(const QString &databaseName, QStringList &lines, const QStringList &call)
{
    TvxOraQuery get;
    get.SetDatabaseName(databaseName);
    get.SetSQL(call);
    TOciParam *line = get.ParamByName(QStringLiteral("LINE"));
    line->OParamType = odOut;
    line->ODataType = otString;
    line->ODataSize = kLineBytes;
    TOciParam *status = get.ParamByName(QStringLiteral("STATUS"));
    status->OParamType = odOut;
    status->ODataType = otInteger;
    for (int read = 0; read < kMaxLines; ++read) {
        get.ExecSQL();
        if (status->IsNull() || status->AsInteger() != 0)
            return;
        // A NULL line stays in the list as an empty string, so the lines after it keep their
        // order.
        lines.append(line->IsNull() ? QString() : line->AsString());
    }
}

} // namespace DbmsOutput
