#include "default_paths.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using qifvalidate::ChooseQifDir;
using testsupport::TempDir;

TEST(ChooseQifDir, PrefersTheFolderBesideTheExecutable)
{
    const TempDir prefix;
    ::mkdir((prefix / "bin").c_str(), 0755);
    ::mkdir((prefix / "share").c_str(), 0755);
    ::mkdir((prefix / "share/resources").c_str(), 0755);
    EXPECT_EQ(ChooseQifDir(prefix / "bin", "../share/resources", "/fallback"),
              prefix / "bin/../share/resources");
}

TEST(ChooseQifDir, FallsBackWhenTheInstalledFolderIsMissing)
{
    const TempDir prefix;
    ::mkdir((prefix / "bin").c_str(), 0755);
    EXPECT_EQ(ChooseQifDir(prefix / "bin", "../share/resources", "/fallback"), "/fallback");
}

TEST(ChooseQifDir, FallsBackWhenTheInstalledPathIsAFile)
{
    const TempDir prefix;
    ::mkdir((prefix / "bin").c_str(), 0755);
    testsupport::WriteFile(prefix / "resources", "");
    EXPECT_EQ(ChooseQifDir(prefix / "bin", "../resources", "/fallback"), "/fallback");
}

// Without its own location the tool must not look relative to the working
// directory instead.
TEST(ChooseQifDir, FallsBackWithoutAnExecutableDirectory)
{
    EXPECT_EQ(ChooseQifDir("", ".", "/fallback"), "/fallback");
}

TEST(ExecutableDirectory, IsTheFolderOfThisTestProgram)
{
    const std::string dir = qifvalidate::ExecutableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(testsupport::PathExists(dir + "/cli_tests")) << dir;
}

// The test program sits in the build tree, where nothing is installed, so
// the default is the folder that the build assembled.
TEST(DefaultQifDir, IsTheAssembledResourcesFolderInTheBuildTree)
{
    EXPECT_EQ(qifvalidate::DefaultQifDir(), testsupport::ResourcesDir());
}

}  // namespace
