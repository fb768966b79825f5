/*
 * Reads the run's command-line switches into a TCommandLine and keeps one process-wide copy for
 * the windows. hideArgumentPasswords runs first at start: it stores a copy of argv, then masks the
 * passwords inside argv itself. fromApplication later parses that stored copy, or Qt's arguments
 * when none was kept. parse recognises /U=, /SYSDBA, /SYSOPER, /V= and /D without regard to case
 * and ignores anything else.
 */
#include "core/cmdline.h"

#include <QCoreApplication>

#include <cstring>
#include <optional>

namespace {

// The logon text "user/password@database", split the way it always was: the password
// ends at the first "@" after the "/", the database starts after the first "@" of all.
void splitLogon(const QString &text, TCommandLine &out)
{
    // Clearing first matters because parse reuses one result: a later /U= without a password or
    // database keeps none from an earlier one.
    out.password.clear();
    out.database.clear();
    // For example, "a/b@c@d" gives user "a", password "b" and database "c@d".
    const qsizetype at = text.indexOf(u'@');
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0) {
        out.user = text.left(slash);
        const qsizetype atAfter = text.indexOf(u'@', slash + 1);
        out.password = atAfter < 0 ? text.mid(slash + 1) : text.mid(slash + 1, atAfter - slash - 1);
    } else {
        out.user = at < 0 ? text : text.left(at);
    }
    if (at >= 0)
        out.database = text.mid(at + 1);
}

// The arguments as given, taken before their passwords were overwritten.
std::optional<QStringList> &keptArguments()
{
    static std::optional<QStringList> arguments;
    return arguments;
}

TCommandLine &storedCommandLine()
{
    static TCommandLine commandLine;
    return commandLine;
}

} // namespace

TCommandLine TCommandLine::parse(const QStringList &arguments, const QString &envPassword)
{
    TCommandLine result;
    for (const QString &argument : arguments) {
        const QString upper = argument.toUpper();
        if (upper.startsWith(QLatin1String("/U="))) {
            splitLogon(argument.mid(3), result);
            result.hasUser = !result.user.isEmpty();
        } else if (upper == QLatin1String("/SYSDBA")) {
            result.mode = 1;
        } else if (upper == QLatin1String("/SYSOPER")) {
            result.mode = 2;
        } else if (upper.startsWith(QLatin1String("/V="))) {
            bool ok = false;
            // A value that is not a number sets 0, which means the version is probed.
            const int version = argument.mid(3).trimmed().toInt(&ok);
            result.serverVersion = ok ? version : 0;
        } else if (upper == QLatin1String("/D")) {
            result.debugAlways = true;
        }
    }
    // The environment password is used only when a user was given without a password.
    if (result.hasUser && result.password.isEmpty())
        result.password = envPassword;
    return result;
}

void TCommandLine::hideArgumentPasswords(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    keptArguments() = arguments;
    // Starts at 1 to skip the program name; only the U is matched in either case.
    for (int i = 1; i < argc; ++i) {
        char *a = argv[i];
        if (std::strlen(a) < 3 || a[0] != '/' || (a[1] != 'U' && a[1] != 'u') || a[2] != '=')
            continue;
        // The same split as the logon text: from after the first "/" to the next "@".
        char *p = std::strchr(a + 3, '/');
        if (!p)
            continue;
        for (++p; *p && *p != '@'; ++p)
            *p = '*';
    }
}

TCommandLine TCommandLine::fromApplication()
{
    // Falls back to Qt's own arguments when hideArgumentPasswords never stored a copy.
    QStringList arguments = keptArguments().value_or(QCoreApplication::arguments());
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return parse(arguments, qEnvironmentVariable("VEXILO_PASSWORD"));
}

const TCommandLine &appCommandLine()
{
    return storedCommandLine();
}

void setAppCommandLine(const TCommandLine &commandLine)
{
    storedCommandLine() = commandLine;
}
