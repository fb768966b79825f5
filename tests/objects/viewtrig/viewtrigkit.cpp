/*
 * Finds a sample HR schema corpus and installs it into a database through an external SQL tool.
 * The corpus root comes from VX_CORPUS_DIR or from a path relative to the test executable, and
 * present() only checks that hr_code.sql is there. load() writes a script that creates HR,
 * connects as HR and runs the create, populate and code files in that order. It returns the error
 * lines the tool printed, so an empty string means success.
 */
#include "viewtrigkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace hrcorpus {

namespace {

QString corpusDir()
{
    const QByteArray env = qgetenv("VX_CORPUS_DIR");
    const QString root = env.isEmpty()
                             ? QCoreApplication::applicationDirPath() + "/../../../shared/corpus"
                             : QString::fromLocal8Bit(env);
    return QDir(root + "/oracle-sample-hr").absolutePath();
}

} // namespace

bool present()
{
    return QFile::exists(corpusDir() + "/hr_code.sql");
}

QString load(const QString &alias)
{
    // The temporary directory and its script are removed when load returns, which happens only
    // after the tool has finished or timed out.
    QTemporaryDir dir;
    QFile script(dir.path() + "/install.sql");
    if (!script.open(QIODevice::WriteOnly))
        return "cannot write the install script";
    const QString root = corpusDir();
    script.write(("CREATE USER HR IDENTIFIED BY HR;\n"
                  "GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM TO HR;\n"
                  "CONNECT HR/HR\n"
                  "@" +
                  root +
                  "/hr_create.sql\n"
                  "@" +
                  root +
                  "/hr_populate.sql\n"
                  "@" +
                  root +
                  "/hr_code.sql\n"
                  "EXIT\n")
                     .toUtf8());
    script.close();
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(VXSIM_TOOL, {"sql", alias, "system/manager", script.fileName()});
    if (!tool.waitForFinished(120000))
        return "the script tool did not finish";
    QStringList errors;
    // Output and error streams are merged at start, so ORA- and SP2- lines from either stream are
    // collected; a non-zero exit code adds one more line.
    for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n'))
        if (line.startsWith("ORA-") || line.startsWith("SP2-"))
            errors << line;
    if (tool.exitCode() != 0)
        errors << QString("exit code %1").arg(tool.exitCode());
    return errors.join('\n');
}

} // namespace hrcorpus
