// The rule-check tool started ahead of the schema stage: whatever the
// schema stage then finds, the run gives the report and the failure of the
// stages run one after the other.
#include "rulecheck/early_rule_check.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include "os/file_identity.h"
#include "os/process.h"
#include "report/pretty_xml_writer.h"
#include "schema/document_limits.h"
#include "process_state.h"
#include "rulecheck_test_support.h"
#include "test_support.h"
#include "validator/environment.h"
#include "validator/run.h"

using namespace std::chrono_literals;
using QIFValidation::EarlyRuleCheck;
using QIFValidation::FailureKind;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

QIFValidation::RunRequest RequestFor(const std::string& input, const std::string& report, const std::string& tools)
{
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    request.inputFile = input;
    request.reportFile = report;
    request.toolsDir = tools;
    request.qifDir = testsupport::ResourcesDir();
    return request;
}

struct Outcome {
    QIFValidation::RunResult result;
    std::string report;  // empty when none was written
};

Outcome RunWith(QIFValidation::RunRequest request, bool overlap)
{
    request.overlapStages = overlap;
    fs::remove(fs::u8path(request.reportFile));
    Outcome outcome{QIFValidation::Run(request), ""};
    if (testsupport::PathExists(request.reportFile)) outcome.report = testsupport::ReadFile(request.reportFile);
    return outcome;
}

// Both orders of the stages: the same report, the same failure, the same
// fixed messages.
void ExpectTheSameRun(const Outcome& overlapped, const Outcome& sequential)
{
    EXPECT_EQ(overlapped.report, sequential.report);
    EXPECT_EQ(overlapped.result.reportWritten, sequential.result.reportWritten);
    EXPECT_EQ(overlapped.result.failure.kind, sequential.result.failure.kind);
    EXPECT_EQ(overlapped.result.failure.printed, sequential.result.failure.printed);
    EXPECT_EQ(overlapped.result.findings.size(), sequential.result.findings.size());
    EXPECT_FALSE(sequential.result.ruleChecksOverlapped);
}

// A stand-in tool that notes each start in `runs` and then prints `output`,
// or, with no output, never ends by itself.
void InstallTool(const std::string& toolsDir, const std::string& runs, const char* output)
{
    fs::create_directories(fs::u8path(toolsDir + "/bin"));
    std::string body = "#!/bin/sh\necho started >> '" + runs + "'\n";
    body += output ? std::string("printf '%s' '") + output + "'\n" : std::string("exec sleep 3600\n");
    testsupport::WriteScript(toolsDir + "/bin/xsltproc", body);
}

std::size_t StartsNoted(const std::string& runs)
{
    if (!testsupport::PathExists(runs)) return 0;
    const std::string text = testsupport::ReadFile(runs);
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Waits until the stand-in tool has started `count` times and has had the
// moment it needs to end.
void AwaitStarts(const std::string& runs, std::size_t count)
{
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (StartsNoted(runs) < count && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
}

constexpr char kCleanOutput[] = "<CheckReport><CheckFormat/><CheckQuality/><CheckSemantic/></CheckReport>";

// Every sample, with the real tool and the shipped check set: the tool ran
// while the schema stage did, and the report is the sequential one to the
// byte.
class OverlappedSample : public ::testing::TestWithParam<std::string> {};

TEST_P(OverlappedSample, GivesTheReportOfTheStagesInTurn)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    const QIFValidation::RunRequest request = RequestFor(GetParam(), dir / "r.xml", testsupport::RealToolsDir());
    const Outcome overlapped = RunWith(request, true);
    const Outcome sequential = RunWith(request, false);
    ExpectTheSameRun(overlapped, sequential);
    EXPECT_TRUE(overlapped.result.reportWritten);
    EXPECT_NE(overlapped.report.find("<XSLTValidation>"), std::string::npos);
    EXPECT_EQ(overlapped.result.ruleChecksOverlapped, QIFValidation::os::kFlagsEndRunningChild);
}

INSTANTIATE_TEST_SUITE_P(Samples, OverlappedSample, ::testing::ValuesIn(testsupport::SampleDocuments()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });

constexpr char kRoot[] = "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\" versionQIF=\"3.0.0\">";

// Documents the schema stage keeps from the tool. The quick read lets the
// first through (it sees no schema errors), so its early run must be
// stopped: the stand-in tool never ends by itself, and the time limit is an
// hour, so a run left going would hang the test.
TEST(OverlappedRun, ADocumentTheSchemaStageRefusesGetsTheReportOfTheStagesInTurn)
{
    ORVEL_SKIP_ON_WINDOWS("the stand-in tool is a shell script; a run there starts after the schema stage");
    testsupport::EnsureXercesInitialized();
    std::string manyErrors = std::string("<?xml version=\"1.0\"?>\n") + kRoot;
    for (std::size_t i = 0; i < QIFValidation::kMaxDiagnostics + 1; ++i) manyErrors += "<x/>";
    manyErrors += "</QIFDocument>\n";
    const struct {
        const char* label;
        std::string text;
        bool startsEarly;
    } cases[] = {
        {"more schema errors than are kept", manyErrors, true},
        {"XML 1.1", std::string("<?xml version=\"1.1\"?>\n") + kRoot + "</QIFDocument>\n", false},
        {"an external entity",
         std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE QIFDocument [<!ENTITY e SYSTEM "
                     "\"other.txt\">]>\n") +
             kRoot + "&e;</QIFDocument>\n",
         false},
        {"not well-formed", std::string("<?xml version=\"1.0\"?>\n") + kRoot + "<a></b></QIFDocument>\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        testsupport::WriteFile(dir / "doc.qif", c.text);
        InstallTool(dir / "tools", dir / "runs", nullptr);
        QIFValidation::RunRequest request = RequestFor(dir / "doc.qif", dir / "r.xml", dir / "tools");
        request.ruleCheckTimeLimit = 3600s;
        const bool started = EarlyRuleCheck::Start(QIFValidation::RuleCheckRequestFor(request)) != nullptr;
        EXPECT_EQ(started, c.startsEarly);
        const Outcome overlapped = RunWith(request, true);
        const Outcome sequential = RunWith(request, false);
        ExpectTheSameRun(overlapped, sequential);
        EXPECT_TRUE(overlapped.result.reportWritten);
        EXPECT_FALSE(overlapped.result.ruleChecksOverlapped);
        EXPECT_NE(overlapped.report.find("The rule checks were not run"), std::string::npos);
    }
}

// A tool that never ends is stopped by the time limit, counted from the
// tool's start, or by the host's stop while the schema stage still runs;
// the run fails as at the time limit in both orders.
TEST(OverlappedRun, AToolThatNeverEndsIsStoppedByTheLimitOrTheHost)
{
    ORVEL_SKIP_ON_WINDOWS("the stand-in tool is a shell script; a run there starts after the schema stage");
    testsupport::EnsureXercesInitialized();
    const std::string sample = testsupport::SampleDocuments().front();
    for (const bool hostStops : {false, true}) {
        SCOPED_TRACE(hostStops ? "the host stops" : "the time limit");
        for (const bool overlap : {true, false}) {
            SCOPED_TRACE(overlap ? "overlapped" : "sequential");
            TempDir dir;
            InstallTool(dir / "tools", dir / "runs", nullptr);
            QIFValidation::RunRequest request = RequestFor(sample, dir / "r.xml", dir / "tools");
            request.ruleCheckTimeLimit = hostStops ? std::chrono::milliseconds(3600s) : 1s;
            std::atomic<bool> stop{false};
            request.stop = &stop;
            std::thread host([&] {
                if (!hostStops) return;
                AwaitStarts(dir / "runs", 1);
                stop = true;
            });
            const Outcome outcome = RunWith(request, overlap);
            host.join();
            EXPECT_EQ(outcome.result.failure.kind, FailureKind::ToolTimedOut);
            EXPECT_EQ(outcome.result.failure.printed, "popen() failed!No root node in xsltproc.exe");
            EXPECT_FALSE(outcome.result.reportWritten);
            EXPECT_EQ(StartsNoted(dir / "runs"), 1u);
        }
    }
}

// Finishing the stage after the early run: what the schema stage found
// decides whether its output is used, the run is dropped, or the tool runs
// again on the file the schema stage read.
class FinishStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::EnsureXercesInitialized();
        document = testsupport::SampleDocuments().front();
        InstallTool(dir / "tools", dir / "runs", kCleanOutput);
        request = QIFValidation::RuleCheckRequestFor(RequestFor(document, dir / "r.xml", dir / "tools"));
    }

    QIFValidation::SchemaOutcome LetThrough(const std::string& file) const
    {
        QIFValidation::SchemaOutcome schema;
        schema.inputIdentity = QIFValidation::os::IdentityOfFile(file);
        return schema;
    }

    // Finishes the stage into a report of its own: whether a section was
    // written, and its text.
    bool Finish(const QIFValidation::SchemaOutcome& schema, EarlyRuleCheck* early,
                QIFValidation::RunFailure& failure, std::string* written = nullptr)
    {
        QIFValidation::StringByteSink bytes;
        QIFValidation::PrettyXmlWriter writer(bytes);
        std::vector<QIFValidation::Finding> findings;
        writer.StartDocument();
        writer.StartElement(u"qif_validation", QIFValidation::XmlAttributes());
        const bool done =
            early ? QIFValidation::FinishRuleCheckStage(writer, request, schema, early, failure, findings)
                  : QIFValidation::RunRuleCheckStage(writer, request, schema, failure, findings);
        writer.EndElement();
        writer.EndDocument();
        if (written) *written = bytes.text;
        return done;
    }

    TempDir dir;
    std::string document;
    QIFValidation::RuleCheckRequest request;
};

TEST_F(FinishStage, UsesTheEarlyRunOnlyForTheFileTheSchemaStageLetThrough)
{
    ORVEL_SKIP_ON_WINDOWS("a run there starts after the schema stage");
    testsupport::WriteFile(dir / "other.qif", "<a/>");
    QIFValidation::SchemaOutcome refused = LetThrough(document);
    refused.ruleCheckRefusal = u"The rule checks were not run: refused.";
    const struct {
        const char* label;
        QIFValidation::SchemaOutcome schema;
        bool used;
        std::size_t starts;
        const char* inSection;
    } cases[] = {
        {"the same file", LetThrough(document), true, 1, nullptr},
        {"another file", LetThrough(dir / "other.qif"), false, 2, nullptr},
        {"refused", refused, false, 1, "refused."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(fs::u8path(dir / "runs"));
        const std::unique_ptr<EarlyRuleCheck> early = EarlyRuleCheck::Start(request);
        ASSERT_NE(early, nullptr);
        AwaitStarts(dir / "runs", 1);
        QIFValidation::RunFailure failure;
        std::string section;
        ASSERT_TRUE(Finish(c.schema, early.get(), failure, &section));
        EXPECT_FALSE(failure.Failed()) << failure.printed;
        EXPECT_EQ(early->Used(), c.used);
        EXPECT_EQ(StartsNoted(dir / "runs"), c.starts);
        if (c.inSection) {
            EXPECT_NE(section.find(c.inSection), std::string::npos);
        }
    }
}

// The stage's time limit counts the tool's run and the section's making,
// as in the stages one after the other; the time the finished run waited
// for the schema stage is not the stage's.
TEST_F(FinishStage, TheWaitForTheSchemaStageIsNotCountedAgainstTheTimeLimit)
{
    ORVEL_SKIP_ON_WINDOWS("a run there starts after the schema stage");
    request.limits.timeout = 2s;
    const std::unique_ptr<EarlyRuleCheck> early = EarlyRuleCheck::Start(request);
    ASSERT_NE(early, nullptr);
    AwaitStarts(dir / "runs", 1);
    std::this_thread::sleep_for(2500ms);
    QIFValidation::RunFailure failure;
    EXPECT_TRUE(Finish(LetThrough(document), early.get(), failure));
    EXPECT_FALSE(failure.Failed()) << failure.printed;
    EXPECT_TRUE(early->Used());
}

// A host that stops after the early run has ended but before the schema
// stage has: the stages in turn would start no tool, and neither does the
// finish use the run that was made.
TEST_F(FinishStage, AStopAfterTheEarlyRunFailsAsTheStagesInTurnDo)
{
    ORVEL_SKIP_ON_WINDOWS("a run there starts after the schema stage");
    std::atomic<bool> stop{false};
    request.limits.stop = &stop;
    const std::unique_ptr<EarlyRuleCheck> early = EarlyRuleCheck::Start(request);
    ASSERT_NE(early, nullptr);
    AwaitStarts(dir / "runs", 1);
    stop = true;
    QIFValidation::RunFailure failure;
    Finish(LetThrough(document), early.get(), failure);
    QIFValidation::RunFailure inTurn;
    Finish(LetThrough(document), nullptr, inTurn);
    EXPECT_EQ(failure.kind, FailureKind::ToolTimedOut);
    EXPECT_EQ(failure.printed, inTurn.printed);
    EXPECT_FALSE(early->Used());
    EXPECT_EQ(StartsNoted(dir / "runs"), 1u);
}

}  // namespace

// Output past the memory threshold waits in a spill file that belongs to
// the early run: a run that is used gives the section of the stage in turn,
// one that is dropped takes its file along, and one whose spill fails
// hands on the reason with the failure.
TEST_F(FinishStage, TheEarlyRunsSpillFileGoesWithItAndItsFailureKeepsItsReason)
{
    ORVEL_SKIP_ON_WINDOWS("a run there starts after the schema stage");
    request.limits.heldInMemoryBytes = 10;
    QIFValidation::RunFailure inTurnFailure;
    std::string inTurn;
    ASSERT_TRUE(Finish(LetThrough(document), nullptr, inTurnFailure, &inTurn));
    testsupport::WriteFile(dir / "other.qif", "<a/>");
    const std::vector<int> descriptors = rulechecktest::OpenDescriptors();
    for (const bool used : {true, false}) {
        SCOPED_TRACE(used ? "used" : "dropped");
        const std::unique_ptr<EarlyRuleCheck> early = EarlyRuleCheck::Start(request);
        ASSERT_NE(early, nullptr);
        QIFValidation::RunFailure failure;
        std::string section;
        ASSERT_TRUE(Finish(LetThrough(used ? document : dir / "other.qif"), early.get(), failure, &section));
        EXPECT_EQ(early->Used(), used);
        EXPECT_EQ(section, inTurn);
    }
    EXPECT_EQ(rulechecktest::OpenDescriptors(), descriptors);

    // Neither the report's folder nor the temporary folder exists.
    const std::string missing = dir / "missing";
    const testsupport::ScopedEnvironment tmpdir("TMPDIR", missing.c_str());
    request.reportFile = missing + "/r.xml";
    const std::unique_ptr<EarlyRuleCheck> early = EarlyRuleCheck::Start(request);
    ASSERT_NE(early, nullptr);
    QIFValidation::RunFailure failure;
    EXPECT_FALSE(Finish(LetThrough(document), early.get(), failure));
    EXPECT_TRUE(early->Used());
    EXPECT_EQ(failure.kind, QIFValidation::FailureKind::WriteFailed);
    EXPECT_EQ(failure.printed, "Failed to write to document " + request.reportFile + "\n");
    EXPECT_TRUE(failure.flush);
    EXPECT_NE(failure.cause.find(std::strerror(ENOENT)), std::string::npos) << failure.cause;
}
