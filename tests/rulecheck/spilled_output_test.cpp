// Tool output too large to hold in memory: it waits in a spill file that has
// no name and goes with the run, the report is the one the same output held
// in memory gives, and a disk that does not take it fails the run with the
// system's reason.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/process.h"
#include "process_state.h"
#include "report/pretty_xml_writer.h"
#include "rulecheck/rule_check_stage.h"
#include "rulecheck_test_support.h"
#include "test_support.h"
#include "validator/environment.h"
#include "validator/run.h"

using QIFValidation::os::ChildEnd;
using QIFValidation::os::ChildLimits;
using QIFValidation::os::ChildResult;
using QIFValidation::os::kOutputHeldInMemoryBytes;
using QIFValidation::os::RunCollectingStdout;
using testsupport::TempDir;
using testsupport::WriteScript;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string SpilledBytes(ChildResult& result)
{
    std::string bytes;
    char buffer[65536];
    for (long long count; (count = result.spilled.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(count));
    return bytes;
}

// A tool that prints the bytes of `file` and ends.
std::string CatTool(const TempDir& dir, const std::string& bytes)
{
    testsupport::WriteFile(dir / "bytes", bytes);
    WriteScript(dir / "tool", "#!/bin/sh\ncat '" + (dir / "bytes") + "'\n");
    return dir / "tool";
}

// A rule-check result of exactly `size` bytes (at least a few hundred):
// findings in each part, padded with blanks inside the root.
std::string ResultOfSize(std::size_t size)
{
    const std::string head = "<?xml version=\"1.0\"?>\n<CheckReport>";
    const std::string tail = "</CheckReport>\n";
    std::string format = "<CheckFormat>", quality = "<CheckQuality>", semantic = "<CheckSemantic>";
    const std::string closing = "</CheckFormat></CheckQuality></CheckSemantic>";
    std::string body;
    for (unsigned i = 0; head.size() + body.size() + tail.size() + closing.size() + 600 < size; ++i) {
        const std::string id = std::to_string(i);
        std::string& part = i % 3 == 0 ? format : i % 3 == 1 ? quality : semantic;
        part += "<Error><Report>Finding " + id + " &amp; more</Report><Node>/QIFDocument/Item[@id='" + id +
                "']</Node></Error>\n";
        if (part.size() > size / 4) break;
    }
    body = format + "</CheckFormat>" + quality + "</CheckQuality>" + semantic + "</CheckSemantic>";
    std::string result = head + body;
    if (result.size() + tail.size() > size) throw std::logic_error("result too small to pad");
    result.append(size - result.size() - tail.size(), ' ');
    return result + tail;
}

}  // namespace

TEST(SpilledOutput, HeldInMemoryUpToTheThresholdAndSpilledWholePastIt)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children; tests/windows/ runs the Windows process layer");
    struct Case {
        std::size_t held;
        std::size_t cap;
        std::size_t bytes;
        ChildEnd end;
        bool spilled;
    };
    // 300000 bytes arrive in several reads, before and after the spill.
    const Case cases[] = {
        {1000, 5000, 999, ChildEnd::Exited, false},
        {1000, 5000, 1000, ChildEnd::Exited, false},
        {1000, 5000, 1001, ChildEnd::Exited, true},
        {0, 5000, 1, ChildEnd::Exited, true},
        {0, 5000, 0, ChildEnd::Exited, false},
        // The cap counts the bytes in memory and on disk alike.
        {1000, 5000, 5000, ChildEnd::Exited, true},
        {1000, 5000, 5001, ChildEnd::OutputTooLarge, false},
        {1000, 300000, 300000, ChildEnd::Exited, true},
        {100000, 300000, 300001, ChildEnd::OutputTooLarge, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("held " + std::to_string(c.held) + ", cap " + std::to_string(c.cap) + ", " +
                     std::to_string(c.bytes) + " bytes");
        TempDir dir;
        TempDir spillFolder;
        std::string bytes;
        for (std::size_t i = 0; i < c.bytes; ++i) bytes += static_cast<char>('a' + i % 23);
        ChildLimits limits{60s, c.cap};
        limits.heldInMemoryBytes = c.held;
        limits.spillFolder = spillFolder.path();
        ChildResult result = RunCollectingStdout(CatTool(dir, bytes), {}, limits);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(static_cast<bool>(result.spilled), c.spilled);
        if (c.spilled) {
            EXPECT_EQ(result.output, "");
            EXPECT_EQ(SpilledBytes(result), bytes);
        } else {
            EXPECT_EQ(result.output, c.end == ChildEnd::Exited ? bytes : "");
        }
        EXPECT_EQ(FolderEntries(spillFolder.path()), std::vector<std::string>{});
    }
}

// The tool looks at its host's open files until one lies in the spill
// folder, lists the folder, and then dies or hangs: the file is open and
// has no name, and nothing of it is left once the run is over.
TEST(SpilledOutput, TheSpillFileHasNoNameAndGoesWithTheRunAlsoWhenTheToolIsKilled)
{
    ORVEL_SKIP_ON_WINDOWS("reads the host's descriptors through /proc");
    struct Case {
        const char* name;
        const char* ending;
        ChildEnd end;
    };
    const Case cases[] = {
        {"killed by a signal", "kill -9 $$\n", ChildEnd::Signalled},
        {"stopped at the time limit", "exec sleep 100\n", ChildEnd::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir spillFolder;
        const std::string listing = dir / "listing";
        WriteScript(dir / "tool", "#!/bin/sh\nhead -c 5000 /dev/zero\n"
                                  "i=0\nwhile [ $i -lt 200 ]; do\n"
                                  "  for f in /proc/$PPID/fd/*; do\n"
                                  "    case \"$(readlink \"$f\")\" in '" +
                                      spillFolder.path() + "'/*) echo open > '" + listing + "'; ls -A '" +
                                      spillFolder.path() + "' >> '" + listing +
                                      "'; i=1000;; esac\n"
                                      "  done\n"
                                      "  i=$((i+1)); sleep 0.05\n"
                                      "done\n" +
                                      c.ending);
        const std::vector<int> descriptors = rulechecktest::OpenDescriptors();
        ChildLimits limits{3s, 1 << 20};
        limits.heldInMemoryBytes = 1000;
        limits.spillFolder = spillFolder.path();
        {
            const ChildResult result = RunCollectingStdout(dir / "tool", {}, limits);
            EXPECT_EQ(result.end, c.end);
        }
        EXPECT_EQ(testsupport::ReadFile(listing), "open\n");
        EXPECT_EQ(FolderEntries(spillFolder.path()), std::vector<std::string>{});
        EXPECT_EQ(rulechecktest::OpenDescriptors(), descriptors);
        EXPECT_TRUE(rulechecktest::HasNoChildren());
    }
}

TEST(SpilledOutput, ASpillThatCannotBeWrittenEndsTheRunWithTheSystemsReason)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no per-process file size limit (RLIMIT_FSIZE)");
    struct Case {
        const char* name;
        bool sizeLimited;  // a file size limit of 4000 bytes
        bool noFolder;     // neither the spill folder nor TMPDIR exists
        int error;
    };
    const Case cases[] = {
        {"the disk takes no more", true, false, EFBIG},
        {"no folder takes a file", false, true, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir spillFolder;
        const std::string tool = CatTool(dir, std::string(100000, 'x'));
        const std::string missing = dir / "missing";
        testsupport::ScopedEnvironment tmpdir("TMPDIR", c.noFolder ? missing.c_str() : nullptr);
        ChildLimits limits{60s, 1 << 20};
        limits.heldInMemoryBytes = 1000;
        const std::string folder = c.noFolder ? missing : spillFolder.path();
        limits.spillFolder = folder;
        const std::vector<int> descriptors = rulechecktest::OpenDescriptors();
        ChildResult result;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.sizeLimited) limit.emplace(4000);
            result = RunCollectingStdout(tool, {}, limits);
        }
        EXPECT_EQ(result.end, ChildEnd::SpillFailed);
        EXPECT_EQ(result.spillError, c.error);
        EXPECT_EQ(result.output, "");
        EXPECT_FALSE(result.spilled);
        EXPECT_EQ(FolderEntries(spillFolder.path()), std::vector<std::string>{});
        EXPECT_EQ(rulechecktest::OpenDescriptors(), descriptors);
        EXPECT_TRUE(rulechecktest::HasNoChildren());
    }
}

namespace {

struct StageRun {
    bool written = false;
    QIFValidation::RunFailure failure;
    std::string bytes;
    std::vector<QIFValidation::Finding> findings;
};

StageRun RunStage(const QIFValidation::RuleCheckRequest& request)
{
    StageRun run;
    QIFValidation::StringByteSink bytes;
    QIFValidation::PrettyXmlWriter writer(bytes);
    writer.StartDocument();
    writer.StartElement(u"qif_validation", QIFValidation::XmlAttributes());
    QIFValidation::SchemaOutcome schema;
    run.written = QIFValidation::RunRuleCheckStage(writer, request, schema, run.failure, run.findings);
    writer.EndElement();
    writer.EndDocument();
    run.bytes = bytes.text;
    return run;
}

bool SameFindings(const std::vector<QIFValidation::Finding>& a, const std::vector<QIFValidation::Finding>& b)
{
    const auto fields = [](const QIFValidation::Finding& f) {
        return std::tie(f.section, f.element, f.line, f.code, f.check, f.severity, f.text, f.node, f.document);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const auto& x, const auto& y) { return fields(x) == fields(y); });
}

QIFValidation::RuleCheckRequest StageRequest(const rulechecktest::FakeTool& tool, const std::string& qifDir,
                                             const std::string& reportFile)
{
    testsupport::EnsureXercesInitialized();
    QIFValidation::RunRequest run;
    run.inputFile = tool.Path("doc.qif");
    run.toolsDir = tool.toolsDir();
    run.qifDir = qifDir;
    run.reportFile = reportFile;
    QIFValidation::ApplyEnvironment(run);
    return QIFValidation::RuleCheckRequestFor(run);
}

}  // namespace

// The library's own threshold, through the whole stage: output of one byte
// under, at and over it gives the report and the findings that the same
// output gives held in memory.
TEST(SpilledOutput, TheReportAndFindingsAreTheSameJustUnderAtAndOverTheThreshold)
{
    ORVEL_SKIP_ON_WINDOWS("the fake tool is a POSIX shell script here");
    rulechecktest::FakeTool tool;
    const rulechecktest::StylesheetFolder qif;
    testsupport::WriteFile(tool.Path("doc.qif"), "<QIFDocument/>");
    TempDir reportFolder;
    const std::string reportFile = reportFolder / "report.xml";
    for (const std::size_t size :
         {kOutputHeldInMemoryBytes - 1, kOutputHeldInMemoryBytes, kOutputHeldInMemoryBytes + 1}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        tool.Serve(ResultOfSize(size));
        QIFValidation::RuleCheckRequest request = StageRequest(tool, qif.path(), reportFile);
        const StageRun spilled = RunStage(request);
        request.limits.heldInMemoryBytes = std::numeric_limits<std::size_t>::max();
        const StageRun held = RunStage(request);
        ASSERT_TRUE(held.written) << held.failure.printed;
        ASSERT_TRUE(spilled.written) << spilled.failure.printed;
        EXPECT_GT(held.findings.size(), 1000u);
        EXPECT_TRUE(spilled.bytes == held.bytes);
        EXPECT_TRUE(SameFindings(spilled.findings, held.findings));
        EXPECT_EQ(FolderEntries(reportFolder.path()), std::vector<std::string>{});
    }
}

// A spill file goes to the report's folder: a disk that does not take it
// does not take the report either, and the run fails as the report's write,
// with the system's reason.
TEST(SpilledOutput, ASpillTheDiskDoesNotTakeFailsAsTheReportsWrite)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no per-process file size limit (RLIMIT_FSIZE)");
    rulechecktest::FakeTool tool;
    const rulechecktest::StylesheetFolder qif;
    testsupport::WriteFile(tool.Path("doc.qif"), "<QIFDocument/>");
    tool.Serve(ResultOfSize(kOutputHeldInMemoryBytes + 4 * 1024 * 1024));
    TempDir reportFolder;
    const std::string reportFile = reportFolder / "report.xml";
    const QIFValidation::RuleCheckRequest request = StageRequest(tool, qif.path(), reportFile);
    StageRun run;
    {
        testsupport::FileSizeLimit limit(kOutputHeldInMemoryBytes + 1024 * 1024);
        run = RunStage(request);
    }
    EXPECT_FALSE(run.written);
    EXPECT_EQ(run.failure.kind, QIFValidation::FailureKind::WriteFailed);
    EXPECT_EQ(run.failure.printed, "Failed to write to document " + reportFile + "\n");
    EXPECT_TRUE(run.failure.flush);
    EXPECT_EQ(run.failure.cause, "the rule-check output could not be written to a temporary file: " +
                                     std::string(std::strerror(EFBIG)));
    EXPECT_EQ(FolderEntries(reportFolder.path()), std::vector<std::string>{});
    EXPECT_TRUE(rulechecktest::HasNoChildren());
}
