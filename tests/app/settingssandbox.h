#pragma once

#include "app/registry.h"
#include "app/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Each test gets its own settings file in a temporary folder, records messages
// instead of showing them, and builds defaults from fixed folders.
class SettingsSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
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
        setSettingsMessageHook({});
        // Leave no store pointing into a folder that is about to vanish.
        Registry::setFilePath(m_dir.filePath(QStringLiteral("unused.ini")));
    }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("vexilo.ini")); }
    QString dirPath() const { return m_dir.path(); }

    // Drops the in-memory tree and reads the file again, as a new start would.
    void restart() { Registry::setFilePath(iniPath()); }

    SettingsPaths paths;
    std::vector<std::pair<QString, int>> messages;

private:
    QTemporaryDir m_dir;
};
