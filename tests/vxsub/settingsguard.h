#pragma once

#include "app/settings.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

// The helpers read the process-wide settings record: each test changes it freely and
// gets the old record back afterwards.
class SettingsGuard : public ::testing::Test
{
protected:
    SettingsGuard() : m_saved(settingsForTest()) {}
    ~SettingsGuard() override { Settings::instance() = m_saved; }

    static Settings &settingsForTest()
    {
        // The record's default folders must not land in the user's real data folder.
        QStandardPaths::setTestModeEnabled(true);
        return Settings::instance();
    }

    Settings &settings() { return Settings::instance(); }

private:
    Settings m_saved;
};
