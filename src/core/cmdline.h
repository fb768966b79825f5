#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of this run.
struct TCommandLine
{
    bool hasUser = false;     // a "/U=" argument named a user: log on without the dialog
    QString user;             // as written; the logon upper-cases it
    QString password;         // as written
    QString database;         // as written; empty when the logon text had no "@"
    int mode = 0;             // 0 NORMAL, 1 SYSDBA, 2 SYSOPER
    int serverVersion = 0;    // "/V=": fixed server version for every connection, 0 = probe
    bool debugAlways = false; // "/D": debugger button regardless of the server version

    // Arguments without the program name. A "/U=" text without a password takes the
    // password from envPassword (VEXILO_PASSWORD), so it need not be on the command line
    // where every user of the machine can read it.
    static TCommandLine parse(const QStringList &arguments, const QString &envPassword = {});
    // The run's own arguments and VEXILO_PASSWORD.
    static TCommandLine fromApplication();
    // Keeps the arguments for fromApplication, then overwrites the password of every
    // "/U=" argument in the process's own argument memory, which the process list of
    // every user shows for the whole run. Called once at start with main's arguments.
    static void hideArgumentPasswords(int argc, char **argv);
};

// The command line of this run, as the main window read it at start (version and debug
// switches are read by the connections and the procedure window).
const TCommandLine &appCommandLine();
void setAppCommandLine(const TCommandLine &commandLine);
