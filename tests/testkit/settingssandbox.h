// The settings of one test: a private settings file, the store's messages recorded
// instead of shown, fixed folders for the defaults, and the process-wide settings
// record put back as it was.
#pragma once

#include "core/registry.h"
#include "core/secretstore.h"
#include "core/settings.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace testkit {

// Fixtures with a SetUp or TearDown of their own call these first.
class SettingsSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Default folders of a record built here must not land in the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Nor may its passwords land in the user's secret service.
        SecretStore::setTestMode(SecretStore::TestMode::Absent);
        m_savedRecord.emplace(Settings::instance());
        setSettingsMessageHook([this](const QString &text, int flags) {
            messages.push_back({text, flags});
        });
        Registry::setFilePath(iniPath());
        paths.programDir = QStringLiteral("/opt/vexilo/");
        paths.dataDir = m_dir.filePath(QStringLiteral("data")) + u'/';
        paths.oracleHome = QStringLiteral("/u01/app/oracle");
    }

    void TearDown() override
    {
        RegistryStore::setCurrent(nullptr);
        if (m_savedRecord)
            Settings::instance() = *m_savedRecord;
        setSettingsMessageHook({});
        // Leave no store pointing into a folder that is about to vanish.
        Registry::setFilePath(m_dir.filePath(QStringLiteral("unused.ini")));
    }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("vexilo.ini")); }
    QString dirPath() const { return m_dir.path(); }
    Settings &settings() { return Settings::instance(); }

    // Drops the in-memory tree and reads the file again, as a new start would.
    void restart() { Registry::setFilePath(iniPath()); }

    SettingsPaths paths;
    std::vector<std::pair<QString, int>> messages;

private:
    QTemporaryDir m_dir;
    std::optional<Settings> m_savedRecord;
};

} // namespace testkit
