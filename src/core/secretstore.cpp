/*
 * Keeps passwords in the desktop secret service when the build has keychain support and a service
 * answers, and as scrambled text in the settings file otherwise. available() decides this once per
 * run with a probe read and caches the answer. store, load and forget each ask available() before
 * touching the service. Every service call runs a job in a local event loop until it finishes, so
 * callers get a plain result.
 */
#include "core/secretstore.h"

#include "core/settings.h"

#include <QEventLoop>
#include <QFile>

#include <optional>

#ifdef VX_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace {

// A stored text that starts with this prefix is a reference; the rest of the text is the entry's
// key in the service.
constexpr auto kPrefix = QLatin1String("keychain:");

QString &service()
{
    static QString name = QStringLiteral("Vexilo");
    return name;
}

bool &disabled()
{
    static bool off = false;
    return off;
}

// Cached answer of the probe; empty until available() first asks, and emptied again by
// setTestMode.
std::optional<bool> &probed()
{
    static std::optional<bool> answer;
    return answer;
}

#ifdef VX_HAVE_KEYCHAIN
// Runs a job to its end; the service answers asynchronously.
QKeychain::Error runJob(QKeychain::Job &job)
{
    // The job is a local object here, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Blocks until finished fires; other events keep being processed, but user input is held back
    // meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}
#endif

} // namespace

namespace SecretStore {

bool available()
{
    if (disabled())
        return false;
#ifdef VX_HAVE_KEYCHAIN
    // Caching false here means the probe job below never runs when there is no session bus.
    if (!probed() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        !QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
        probed() = false; // no session bus: nothing to ask, and nothing to start one
    if (!probed()) {
        // A read of an entry nobody wrote: "not found" means a service is there.
        QKeychain::ReadPasswordJob job(service());
        job.setKey(QStringLiteral("probe"));
        const QKeychain::Error e = runJob(job);
        probed() = e == QKeychain::NoError || e == QKeychain::EntryNotFound;
    }
    return *probed();
#else
    return false;
#endif
}

// The sentence follows available(), so calling this may run the probe.
QString whereText()
{
    return available()
               ? QStringLiteral("保存したパスワードはデスクトップのパスワード保管サービスに"
                                "保存され、設定ファイルにはその参照だけが書かれます。")
               : QStringLiteral("パスワード保管サービスが使えないため、保存したパスワードは"
                                "設定ファイルに簡易な変換だけで書かれます。設定ファイルを読める人は"
                                "パスワードを読み出せます。");
}

bool isReference(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

// An empty password returns before any service call, so nothing is written to the service.
QString store(const QString &reference, const QString &password)
{
    if (password.isEmpty())
        return QString();
#ifdef VX_HAVE_KEYCHAIN
    if (available()) {
        QKeychain::WritePasswordJob job(service());
        job.setKey(reference);
        job.setTextData(password);
        // When the write fails, the password falls through to the scrambled form.
        if (runJob(job) == QKeychain::NoError)
            return kPrefix + reference;
    }
#else
    Q_UNUSED(reference);
#endif
    return scramblePassword(password);
}

// A text without the prefix is taken as scrambled. The empty text also takes that path and gives
// "".
QString load(const QString &stored)
{
    if (!isReference(stored))
        return unscramblePassword(stored);
#ifdef VX_HAVE_KEYCHAIN
    if (available()) {
        QKeychain::ReadPasswordJob job(service());
        // "keychain:SETTINGS/EXPORT/Pass" is looked up under "SETTINGS/EXPORT/Pass".
        job.setKey(stored.mid(kPrefix.size()));
        if (runJob(job) == QKeychain::NoError)
            return job.textData();
    }
#endif
    // The reference is never taken for the password itself.
    return QString();
}

void forget(const QString &stored)
{
    if (!isReference(stored))
        return;
#ifdef VX_HAVE_KEYCHAIN
    if (available()) {
        QKeychain::DeletePasswordJob job(service());
        job.setKey(stored.mid(kPrefix.size()));
        runJob(job);
    }
#endif
}

// OwnService leaves the store enabled. The cache is reset so that the next available() probes
// again under the tests' service name.
void setTestMode(TestMode mode)
{
    disabled() = mode == TestMode::Absent;
    service() = QStringLiteral("Vexilo-tests");
    probed().reset();
}

} // namespace SecretStore
