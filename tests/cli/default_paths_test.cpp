#include "default_paths.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

using qifvalidate::ChooseQifDir;
using testsupport::TempDir;

// The build's own copy, run from where the build put it, uses the
// assembled folder, whatever spelling names its folder.
TEST(ChooseQifDir, TheBuildsCopyUsesTheAssembledFolder)
{
    const TempDir build;
    ::mkdir((build / "cli").c_str(), 0755);
    EXPECT_EQ(ChooseQifDir(build / "cli", build / "cli", "../share/resources", "/assembled"), "/assembled");
    EXPECT_EQ(ChooseQifDir(build / "cli", build / "./cli/", "../share/resources", "/assembled"), "/assembled");
#if !defined(_WIN32)
    // Windows links need a privilege, and Wine shows Unix links as what
    // they lead to: the spelling through a link is a POSIX case.
    ASSERT_EQ(::symlink((build / "cli").c_str(), (build / "link").c_str()), 0);
    EXPECT_EQ(ChooseQifDir(build / "cli", build / "link", "../share/resources", "/assembled"), "/assembled");
#endif
}

TEST(ChooseQifDir, AnInstalledCopyUsesTheFolderBesideIt)
{
    const TempDir prefix;
    ::mkdir((prefix / "bin").c_str(), 0755);
    ::mkdir((prefix / "share").c_str(), 0755);
    ::mkdir((prefix / "share/resources").c_str(), 0755);
    EXPECT_EQ(ChooseQifDir(prefix / "bin", "/no/build/cli", "../share/resources", "/assembled"),
              clitest::Joined(prefix / "bin", "../share/resources"));
}

// An installed copy whose resources are missing names its own folder (the
// run then stops on it) instead of falling back on a build tree, even one
// that is still there.
TEST(ChooseQifDir, AnInstalledCopyNeverFallsBackOnTheBuildTree)
{
    const TempDir prefix;
    const TempDir build;
    ::mkdir((prefix / "bin").c_str(), 0755);
    EXPECT_EQ(ChooseQifDir(prefix / "bin", build.path(), "../share/resources", build.path()),
              clitest::Joined(prefix / "bin", "../share/resources"));
}

// Without its own location the tool must not look relative to the working
// directory instead.
TEST(ChooseQifDir, NothingWithoutAnExecutableDirectory)
{
    EXPECT_EQ(ChooseQifDir("", "/build/cli", ".", "/assembled"), "");
}

TEST(ExecutableDirectory, IsTheFolderOfThisTestProgram)
{
    const std::string dir = qifvalidate::ExecutableDirectory();
    ASSERT_FALSE(dir.empty());
#if defined(_WIN32)
    EXPECT_TRUE(testsupport::PathExists(dir + "\\cli_tests.exe")) << dir;
#else
    EXPECT_TRUE(testsupport::PathExists(dir + "/cli_tests")) << dir;
#endif
}

// The built qif-validate, where the build put it, defaults to the folder
// that the build assembled; a copy of it elsewhere (an install without its
// resources) to the folder beside it, which then stops the run by name.
TEST(DefaultQifDir, TheBuiltToolUsesTheAssembledFolderAndACopyItsOwn)
{
    const clitest::ProcessResult built = clitest::RunQifValidate({"--help"});
    EXPECT_NE(built.out.find("(default: " + clitest::Native(testsupport::ResourcesDir()) + ")"), std::string::npos)
        << built.out;

    const TempDir prefix;
    ASSERT_EQ(::mkdir((prefix / "bin").c_str(), 0755), 0);
    testsupport::WriteFile(prefix / "part.qif", clitest::CleanSampleText());
    // The program's own folder as Windows gives it: with backslashes.
    const std::string installed = clitest::Native(prefix / "bin/../share/orvel_qif_validator/resources");
    // The copy runs in place of the built program.
    clitest::RunSetup copy;
#if defined(_WIN32)
    // With the library's DLL, which Windows looks for beside the program.
    const std::string built_folder =
        std::string(QIF_VALIDATE_EXE).substr(0, std::string(QIF_VALIDATE_EXE).rfind('/'));
    testsupport::WriteFile(prefix / "bin/qif-validate.exe", testsupport::ReadFile(QIF_VALIDATE_EXE));
    testsupport::WriteFile(prefix / "bin/liborvel_qif_validator.dll",
                           testsupport::ReadFile(built_folder + "/liborvel_qif_validator.dll"));
    copy.program = prefix / "bin/qif-validate.exe";
#else
    testsupport::WriteFile(prefix / "bin/qif-validate", testsupport::ReadFile(QIF_VALIDATE_EXE));
    ASSERT_EQ(::chmod((prefix / "bin/qif-validate").c_str(), 0755), 0);
    copy.wrapper = {"/bin/sh", "-c", "shift; exec '" + prefix / "bin/qif-validate" + "' \"$@\"", "sh"};
#endif
    const clitest::ProcessResult help = clitest::RunQifValidate({"--help"}, copy);
    EXPECT_NE(help.out.find("(default: " + installed + ")"), std::string::npos) << help.out;
    const clitest::ProcessResult run = clitest::RunQifValidate({prefix / "part.qif", prefix / "report.xml"}, copy);
    EXPECT_EQ(run.status, qifvalidate::kExitNoReport);
    EXPECT_EQ(run.err, "qif-validate: qif dir '" + installed + "' holds no readable " +
                           clitest::Native("QIFApplications/QIFDocument.xsd") + "\n");
}

}  // namespace
