// A fresh stand-in database per test, copied from a template that is built once
// per build of the test binary (shared by parallel test processes, tests/testkit).
#pragma once

#include "engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs on to the test's database (alias TESTDB).
    std::unique_ptr<vxsim::Session> logon(const std::string &user, const std::string &password);
    // Runs a statement; returns rows processed.
    int64_t exec(vxsim::Session &s, const std::string &sql);
    // Runs a query; every cell as text (NULL as "<null>", dates canonical).
    std::vector<std::vector<std::string>> rows(vxsim::Session &s, const std::string &sql);
    std::string scalar(vxsim::Session &s, const std::string &sql);
    // The error a statement raises ("" when none), with its parse offset.
    std::string error(vxsim::Session &s, const std::string &sql, int *offset = nullptr);

    std::string m_dir;     // per-test temporary folder
    std::string m_dataDir; // VXSIM_DATA
};

std::string cellText(const vxsim::CellView &c);
