#include "sql/sqlwindows.h"

#include "app/winfactory.h"
#include "core/sqllog.h"
#include "sql/fexecscr.h"
#include "sql/fsql.h"
#include "sql/fsqllog.h"
#include "ui/vxeditor.h"

void registerSqlWindows()
{
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmSQLLog"), [](const TvxWindowRequest &request) -> QWidget * {
            return new TfrmSQLLog(SqlLog::program(), request.owner);
        });
    // The SQL window of the owner's connection; without an owner the main window's
    // current one.
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmSQL"), [](const TvxWindowRequest &request) -> QWidget * {
            TfrmSQL *window = TfrmSQL::open(request.owner);
            const QString text = request.args.value(QStringLiteral("text")).toString();
            if (!text.isEmpty())
                window->editor()->setText(text);
            // Opened to run the text at once (a user command's statement).
            if (request.args.value(QStringLiteral("execute")).toBool())
                window->Execute();
            return window;
        });
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmExecScript"), [](const TvxWindowRequest &request) -> QWidget * {
            return TfrmExecScript::open(request.owner);
        });
}
