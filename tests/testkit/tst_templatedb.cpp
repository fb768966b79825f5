// The shared template builder: one build per build of its writer, a new one when the
// writer is rebuilt, templates unused for a day removed, a failed build fatal.
#include "templatedb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class TemplateDb : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    std::string oldTmp;
    std::string writer; // stands for the binary that writes the template
    int builds = 0;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        if (const char *t = std::getenv("TMPDIR"))
            oldTmp = t;
        ::setenv("TMPDIR", tmp.path().toLocal8Bit().constData(), 1);
        writer = tmp.path().toStdString() + "/writer";
        std::ofstream(writer) << "build 1";
    }
    void TearDown() override
    {
        if (oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    testkit::TemplateRecipe recipe()
    {
        testkit::TemplateRecipe r;
        r.flavour = "test";
        r.builtBy = writer;
        r.create = [this](const std::string &dataDir, std::string &) {
            ++builds;
            fs::create_directories(dataDir + "/TEMPLATE");
            std::ofstream(dataDir + "/TEMPLATE/data") << "build " << builds;
            return true;
        };
        return r;
    }
    // What the template holds, as a test copying it would see it.
    std::string use()
    {
        std::string content, folder;
        testkit::withTemplate(recipe(), [&](const std::string &tpl) {
            folder = tpl;
            std::getline(std::ifstream(tpl + "/data"), content);
        });
        EXPECT_EQ(fs::path(folder).parent_path().parent_path(), fs::path(testkit::templateRoot()));
        return content;
    }
    int templates() const
    {
        int n = 0;
        for (const auto &e : fs::directory_iterator(testkit::templateRoot()))
            n += e.is_directory() ? 1 : 0;
        return n;
    }
};

TEST_F(TemplateDb, BuiltOncePerBuildOfItsWriter)
{
    EXPECT_EQ(use(), "build 1");
    EXPECT_EQ(use(), "build 1");
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(templates(), 1);

    // A rebuilt writer (new size and time) gets a template of its own; the older one
    // stays while it may still be in use.
    std::ofstream(writer) << "build 2, longer";
    EXPECT_EQ(use(), "build 2");
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(templates(), 2);
}

TEST_F(TemplateDb, TemplatesUnusedForADayGoWhenTheNextIsBuilt)
{
    EXPECT_EQ(use(), "build 1");
    const fs::path root = testkit::templateRoot();
    fs::path first;
    for (const auto &e : fs::directory_iterator(root))
        if (e.is_directory())
            first = e.path();
    ASSERT_FALSE(first.empty());
    fs::create_directories(root / "crashed.tmp");
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(first, twoDaysAgo);
    fs::last_write_time(root / "crashed.tmp", twoDaysAgo);

    std::ofstream(writer) << "build 2, longer";
    EXPECT_EQ(use(), "build 2");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(root / "crashed.tmp"));
    EXPECT_EQ(templates(), 1);
}

TEST_F(TemplateDb, AFailedBuildEndsTheRunWithItsReason)
{
    testkit::TemplateRecipe r = recipe();
    r.create = [](const std::string &dataDir, std::string &error) {
        fs::create_directories(dataDir + "/TEMPLATE"); // half written
        error = "disk full";
        return false;
    };
    EXPECT_DEATH(testkit::withTemplate(r, [](const std::string &) {}),
                 "cannot create the template database: disk full");
    // Nothing half-built is left looking complete.
    EXPECT_EQ(use(), "build 1");
}

} // namespace
