// An old report that is read-only (POSIX: mode 0444; Windows: the
// read-only attribute) is replaced, as the library replaces it: the report
// is never written into but replaced by a new file, so only its folder
// decides. The new report is read-only again. Single runs and batches
// alike: a batch's first report, which the checks before the run look at,
// and a later one.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "cli_test_support.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using clitest::RunQifValidate;
using clitest::Workbench;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr char kOldReport[] = "old report\n";

// MinGW's std::filesystem sets and reads the read-only attribute through
// the owner's write bit.
void MakeReadOnly(const std::string& path)
{
    fs::permissions(fs::u8path(path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void MakeWritable(const std::string& path)
{
    std::error_code ignored;
    fs::permissions(fs::u8path(path), fs::perms::owner_write, fs::perm_options::add, ignored);
}

// Read-only as it was made: POSIX exactly 0444, Windows the attribute.
bool IsReadOnlyAsMade(const std::string& path)
{
    const fs::perms perms = fs::status(fs::u8path(path)).permissions();
#if defined(_WIN32)
    return (perms & fs::perms::owner_write) == fs::perms::none;
#else
    return perms == (fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
}

// Runs `body` where permissions bind: as nobody when the tests run as root
// (POSIX), else as it is. False when that cannot be arranged.
bool RunWherePermissionsBind(const std::function<bool()>& body, bool& skipped)
{
#if defined(_WIN32)
    skipped = false;
    return body();
#else
    const int outcome = testsupport::RunWithoutPrivileges(body, {QIF_VALIDATE_EXE});
    skipped = outcome == 77;
    return outcome == 0;
#endif
}

TEST(ReadOnlyReport, IsReplacedAndStaysReadOnly)
{
    struct Case {
        const char* name;
        bool batch;
    };
    for (const Case& c : {Case{"single run", false}, Case{"batch", true}}) {
        SCOPED_TRACE(c.name);
        Workbench bench;
#if !defined(_WIN32)
        // The unprivileged run writes the reports and the tool's record.
        ::chmod(bench.temp().path().c_str(), 0777);
#endif
        std::vector<std::string> inputs, reports;
        if (c.batch) {
            fs::create_directory(fs::u8path(bench.path("in")));
            fs::create_directory(fs::u8path(bench.path("out")));
            for (const char* name : {"a.qif", "b.qif"}) {
                inputs.push_back(bench.path(std::string("in/") + name));
                reports.push_back(bench.path(std::string("out/") + name + ".xml"));
            }
        } else {
            inputs.push_back(bench.path("in.qif"));
            reports.push_back(bench.path("report.xml"));
        }
        for (const std::string& input : inputs) WriteFile(input, clitest::CleanSampleText());
        for (const std::string& report : reports) {
            WriteFile(report, kOldReport);
            MakeReadOnly(report);
        }
#if !defined(_WIN32)
        if (c.batch) ::chmod(bench.path("out").c_str(), 0777);
#endif
        const std::vector<std::string> arguments =
            c.batch ? bench.Arguments({"--report-dir", bench.path("out"), "--jobs", "2", bench.path("in")})
                    : bench.Arguments({inputs[0], reports[0]});
        bool skipped = false;
        const bool ok = RunWherePermissionsBind(
            [&] {
                const clitest::ProcessResult result = RunQifValidate(arguments);
                bool all = result.status == qifvalidate::kExitClean;
                if (!all) std::cerr << "status " << result.status << ": " << result.err;
                for (const std::string& report : reports) {
                    const std::string text = ReadFile(report);
                    if (text == kOldReport || text.rfind("<?xml", 0) != 0) {
                        std::cerr << report << " was not replaced\n";
                        all = false;
                    }
                    if (!IsReadOnlyAsMade(report)) {
                        std::cerr << report << " is no longer read-only\n";
                        all = false;
                    }
                }
                return all;
            },
            skipped);
        for (const std::string& report : reports) MakeWritable(report);
        if (skipped) GTEST_SKIP() << "cannot switch to an unprivileged user";
        EXPECT_TRUE(ok) << "see the lines above";
    }
}

#if defined(_WIN32)
// A report another program holds open without sharing its deletion
// cannot be replaced: refused before the run, as for a folder that takes
// no new file.
TEST(ReadOnlyReport, HeldOpenWithoutDeleteSharingIsRefusedBeforeTheRun)
{
    Workbench bench;
    const std::string input = bench.path("in.qif");
    const std::string report = bench.path("report.xml");
    WriteFile(input, clitest::CleanSampleText());
    WriteFile(report, kOldReport);
    const std::wstring wide = fs::u8path(report).wstring();
    const HANDLE held = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const clitest::ProcessResult result = RunQifValidate(bench.Arguments({input, report}));
    ::CloseHandle(held);
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport);
    EXPECT_EQ(result.err, "qif-validate: cannot write '" + report + "': Permission denied\n");
    EXPECT_EQ(ReadFile(report), kOldReport);
    EXPECT_FALSE(bench.ToolRan());
}
#endif

}  // namespace
