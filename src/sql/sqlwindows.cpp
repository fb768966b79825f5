#include "sql/sqlwindows.h"

#include "app/vxerror.h"
#include "app/vxhost.h"
#include "app/winfactory.h"
#include "core/dbconnection.h"
#include "core/sqllog.h"
#include "core/vxabort.h"
#include "core/vxconnection.h"
#include "sql/fexecscr.h"
#include "sql/ffield.h"
#include "sql/fsql.h"
#include "sql/fsqllog.h"
#include "sql/ftmplate.h"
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
    // Several may be open; each stays on top of the main window. A version that cannot
    // be read is shown by the error display and no window opens.
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmTemplate"), [](const TvxWindowRequest &request) -> QWidget * {
            QWidget *owner =
                VxMainHost::instance() ? VxMainHost::instance()->hostWindow() : request.owner;
            try {
                return TfrmTemplate::open(owner, request.args.value("text").toString());
            } catch (const EAbort &) {
                throw;
            } catch (...) {
                ShowCurrentException();
                throw EAbort();
            }
        });
    // One per connection: the request's, else the main window's current one.
    TvxWindowFactories::instance().registerFactory(
        QStringLiteral("TfrmField"), [](const TvxWindowRequest &request) -> QWidget * {
            VxConnection *connection = request.connection;
            if (!connection && VxMainHost::instance())
                connection = VxMainHost::instance()->currentConnection();
            if (!connection || !connection->services())
                return nullptr;
            return TfrmField::open(connection->services(), request.objectOwner, request.objectName);
        });
}
