#pragma once

// Registers the SQL folder's windows with the window factories (app/winfactory.h):
// "TfrmSQLLog", the SQL log's list, created for the SQL window given as the request's
// owner and left to its caller to show modally (TfrmSQLLog::ShowLogList does both);
// "TfrmSQL", the SQL window, which enables the main window's SQL action.
void registerSqlWindows();
