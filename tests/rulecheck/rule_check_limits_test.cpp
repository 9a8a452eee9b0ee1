// The rule-check tool's limits: the defaults, and the time limit a host sets
// through the environment.
#include "rulecheck/rule_check_limits.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "process_probe.h"
#include "process_state.h"
#include "rulecheck_test_support.h"
#include "rulecheck/execute_command.h"
#include "validator/environment.h"
#include "test_support.h"

using QIFValidation::kLongestRuleCheckTimeout;
using QIFValidation::kMaxRuleCheckOutputBytes;
using QIFValidation::kRuleCheckTimeout;
using QIFValidation::kRuleCheckTimeoutVariable;
using QIFValidation::ParseTimeoutSeconds;
using std::chrono::milliseconds;
using testsupport::ScopedEnvironment;

TEST(ParseTimeoutSeconds, ReadsDecimalSecondsAndRefusesEverythingElse)
{
    const milliseconds longest = kLongestRuleCheckTimeout;
    struct Case {
        const char* text;
        std::optional<milliseconds> timeout;
    };
    const Case cases[] = {
        {"600", milliseconds(600000)},
        {"1", milliseconds(1000)},
        {"2.5", milliseconds(2500)},
        {".5", milliseconds(500)},
        {"3.", milliseconds(3000)},
        {"0.001", milliseconds(1)},
        {"007", milliseconds(7000)},
        {"1.2500", milliseconds(1250)},
        // Finer than a millisecond rounds up, never down to nothing.
        {"0.0001", milliseconds(1)},
        {"1.0005", milliseconds(1001)},
        // Longer than the longest is cut to it, however many digits.
        {"604800", longest},
        {"604799.9995", longest},
        {"604801", longest},
        {"99999999999999999999999999999999", longest},
        // Zero is neither "no limit" nor "fail at once".
        {"0", std::nullopt},
        {"0.0", std::nullopt},
        {"0.0000", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"1e3", std::nullopt},
        {"1,5", std::nullopt},
        {"10s", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.2.3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<milliseconds> timeout = ParseTimeoutSeconds(c.text);
        EXPECT_EQ(timeout.value_or(milliseconds(-1)).count(), c.timeout.value_or(milliseconds(-1)).count());
    }
}

TEST(RuleCheckLimits, TakesTheTimeLimitFromTheEnvironmentAndFallsBackToTheDefault)
{
    struct Case {
        const char* value;
        milliseconds timeout;
    };
    const Case cases[] = {
        {nullptr, kRuleCheckTimeout},  {"", kRuleCheckTimeout},    {"0", kRuleCheckTimeout},
        {"-5", kRuleCheckTimeout},     {"ten", kRuleCheckTimeout}, {"2.5", milliseconds(2500)},
        {"900", milliseconds(900000)}, {"1e9", kRuleCheckTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const ScopedEnvironment variable(kRuleCheckTimeoutVariable, c.value);
        QIFValidation::RunRequest request;
        QIFValidation::ApplyEnvironment(request);
        EXPECT_EQ(request.ruleCheckTimeLimit.count(), c.timeout.count());
    }
}

// The one run under the variable, with the limits the rule-check step
// passes.
TEST(RuleCheckLimits, TheVariableBoundsTheRuleCheckRun)
{
    testsupport::TempDir dir;
#if defined(_WIN32)
    // The stand-in program, alone in its folder, prints nothing for a
    // minute when the document's name says "slow".
    testsupport::InstallFakeTool(dir / "tool.exe");
    const std::string program = dir / "tool.exe";
    const std::vector<std::string> arguments = {dir / "slow.qif"};
#else
    testsupport::WriteScript(dir / "tool", "#!/bin/sh\necho $$ >> \"$1\"\nexec sleep 100\n");
    const std::string program = dir / "tool";
    const std::vector<std::string> arguments = {dir / "pids"};
#endif
    const ScopedEnvironment variable(kRuleCheckTimeoutVariable, "1");
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    QIFValidation::RunFailure failure;
    const QIFValidation::CommandResult result = QIFValidation::ExecuteCommand(
        program, arguments, {request.ruleCheckTimeLimit, kMaxRuleCheckOutputBytes}, failure);
    EXPECT_EQ(failure.printed, "popen() failed!");
    EXPECT_EQ(failure.kind, QIFValidation::FailureKind::ToolTimedOut);
    EXPECT_EQ(result.end, QIFValidation::CommandEnd::TimedOut);
    EXPECT_EQ(result.output, "");
#if !defined(_WIN32)
    // Windows has no process ids to watch from here; the stopped tool's
    // job is checked by tests/windows/ (windows.cli.timeout).
    const std::vector<pid_t> pids = rulechecktest::ReadPids(dir / "pids");
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(rulechecktest::ProcessEnds(pids[0], std::chrono::seconds(5)));
#endif
}

TEST(RuleCheckOutputCap, GrowsWithTheDocumentAboveTheFloor)
{
    using QIFValidation::RuleCheckOutputCap;
    constexpr std::size_t kFloor = QIFValidation::kMaxRuleCheckOutputBytes;
    constexpr std::uint64_t kPerByte = QIFValidation::kRuleCheckOutputBytesPerDocumentByte;
    const std::uint64_t even = kFloor / kPerByte;  // the size where the scaled cap meets the floor
    struct Case {
        const char* name;
        std::optional<std::uint64_t> size;
        std::size_t cap;
    };
    const Case cases[] = {
        {"size unknown", std::nullopt, kFloor},
        {"empty document", 0, kFloor},
        {"where both meet", even, kFloor},
        {"one byte more", even + 1, kFloor + kPerByte},
        {"500 MB", 500000000, std::size_t{2000000000}},
        {"beyond what size_t holds scaled", std::numeric_limits<std::uint64_t>::max() / 2,
         std::numeric_limits<std::size_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuleCheckOutputCap(kFloor, c.size), c.cap);
    }
}

// The stage gives the tool the cap its document's size earns: output of
// exactly that many bytes is read, one byte more is broken output.
TEST(RuleCheckOutputCap, TheStageAppliesTheScaledCapAtItsEdge)
{
    constexpr std::size_t kDocumentBytes = 1000;
    constexpr std::size_t kFloor = 100;
    const std::size_t cap = kDocumentBytes * QIFValidation::kRuleCheckOutputBytesPerDocumentByte;
    testsupport::TempDir dir;
    const std::string document = dir / "doc.qif";
    testsupport::WriteFile(document, std::string(kDocumentBytes, ' '));
    const std::string result = "<R><CheckFormat/><CheckQuality/><CheckSemantic/></R>";
    struct Case {
        const char* name;
        std::size_t size;
        const char* printed;
    };
    const Case cases[] = {
        {"just under", cap - 1, ""},
        {"exactly the cap", cap, ""},
        {"just over", cap + 1, "Broken output from xsltproc.exe"},
    };
    rulechecktest::FakeTool tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.Serve(result + std::string(c.size - result.size(), '\n'));
        rulechecktest::StepHarness harness(document, tool.toolsDir(), "/qif");
        harness.request().limits.maxOutputBytes = kFloor;
        const rulechecktest::StepResult run = harness.Run();
        EXPECT_EQ(run.printed, c.printed);
        EXPECT_EQ(run.section != nullptr, std::string(c.printed).empty());
    }
}
