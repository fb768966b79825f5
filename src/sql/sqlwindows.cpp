#include "sql/sqlwindows.h"

#include "app/sqllog.h"
#include "app/winfactory.h"
#include "sql/fsqllog.h"

void registerSqlWindows()
{
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmSQLLog"), [](const TvxWindowRequest &request) -> QWidget * {
            return new TfrmSQLLog(SqlLog::program(), request.owner);
        });
}
