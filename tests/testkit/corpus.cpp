/*
 * Finds the sample HR scripts and installs them into a test database by running a script tool as a
 * child process. corpusHrDir picks the folder from VX_CORPUS_DIR or the built-in default, and
 * accepts it only when hr_code.sql is there. loadCorpusHr calls it, writes an install script to a
 * temporary folder and runs the tool on it. It returns the tool's error lines, or an empty string
 * on success.
 */
#include "corpus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testkit {

QString corpusHrDir()
{
    const QByteArray env = qgetenv("VX_CORPUS_DIR");
    // An unset and an empty variable both fall back to the default compiled in.
    const QString root =
        env.isEmpty() ? QStringLiteral(VX_DEFAULT_CORPUS_DIR) : QString::fromLocal8Bit(env);
    const QString dir = root + QStringLiteral("/oracle-sample-hr");
    return QFile::exists(dir + QStringLiteral("/hr_code.sql")) ? QDir(dir).absolutePath()
                                                               : QString();
}

QString loadCorpusHr(const QString &alias, const QString &user)
{
    const QString dir = corpusHrDir();
    if (dir.isEmpty())
        return QStringLiteral("corpus not present");
    // The temporary folder and the script in it are removed when this function returns, after the
    // tool has finished with them.
    QTemporaryDir temp;
    const QString script = temp.filePath(QStringLiteral("install.sql"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + script;
    // The upper-cased name serves as the password too: "hrx" gives user HRX identified by HRX.
    const QString u = user.toUpper();
    f.write(QStringLiteral("CREATE USER %1 IDENTIFIED BY %1 DEFAULT TABLESPACE USERS QUOTA "
                           "UNLIMITED ON USERS;\n"
                           "GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM TO %1;\n"
                           "CONNECT %1/%1\n"
                           "@%2/hr_create.sql\n@%2/hr_populate.sql\n@%2/hr_code.sql\nEXIT\n")
                .arg(u, dir)
                .toUtf8());
    f.close();
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VX_VXSIM_TOOL),
               {QStringLiteral("sql"), alias, QStringLiteral("system/manager"), script});
    // Waits at most 120 seconds; a tool still running then is reported, not its errors.
    if (!tool.waitForFinished(120000))
        return QStringLiteral("the script tool did not finish");
    QStringList errors;
    // Output and error streams were merged at 506, so error lines are found whichever stream
    // carried them. Only lines starting with ORA-, SP2- or PLS- count.
    for (const QString &line : QString::fromUtf8(tool.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("ORA-")) || line.startsWith(QLatin1String("SP2-")) ||
            line.startsWith(QLatin1String("PLS-")))
            errors << line;
    // A failing exit with no such lines still gives a non-empty result.
    if (tool.exitCode() != 0)
        errors << QStringLiteral("exit code %1").arg(tool.exitCode());
    return errors.join(QLatin1Char('\n'));
}

} // namespace testkit
