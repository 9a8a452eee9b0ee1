// The line that tells the user that xsltproc runs unconfined: once per
// program run, however many documents, and only where the system offers
// no sandbox.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "os/sandbox.h"
#include "test_support.h"

namespace {

constexpr char kNotice[] = "offers no sandbox for xsltproc";

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(SandboxNotice, AppearsOnceWhereTheSystemHasNoSandboxUnlessItIsOff)
{
    const std::vector<std::string> samples = testsupport::SampleDocuments();
    ASSERT_GE(samples.size(), 2u);
    struct Case {
        std::vector<std::string> options;
        std::size_t withoutSandbox;  // notices on a system without a sandbox
    };
    const Case cases[] = {
        {{}, 1},
        {{"--sandbox=auto"}, 1},
        {{"--sandbox=require"}, 1},
        {{"--sandbox=off"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options.front());
        std::vector<std::string> arguments = c.options;
#if defined(_WIN32)
        arguments.insert(arguments.end(), {"--tools-dir", testsupport::RealToolsDir()});
#endif
        {
            const testsupport::TempDir temp;
            std::vector<std::string> batch = arguments;
            batch.insert(batch.end(), {"--report-dir", temp / "out", samples[0], samples[1]});
            const clitest::ProcessResult result = clitest::RunQifValidate(batch);
            EXPECT_EQ(Count(result.err, kNotice), QIFValidation::os::SandboxAvailable() ? 0 : c.withoutSandbox)
                << result.err;
        }
#if defined(ORVEL_TEST_WITHOUT_LANDLOCK)
        const testsupport::TempDir temp;
        std::vector<std::string> batch = arguments;
        batch.insert(batch.end(), {"--report-dir", temp / "out", samples[0], samples[1]});
        clitest::RunSetup setup;
        setup.wrapper = {ORVEL_TEST_WITHOUT_LANDLOCK};
        const clitest::ProcessResult result = clitest::RunQifValidate(batch, setup);
        EXPECT_EQ(Count(result.err, kNotice), c.withoutSandbox) << result.err;
#endif
    }
}

#if defined(ORVEL_TEST_WITHOUT_LANDLOCK)
// Without a sandbox, "require" (by option or by the host's variable) runs
// no rule checks and the report says why; otherwise the report is the one
// a confined run writes.
TEST(SandboxNotice, RequiredWithoutASandboxGivesTheNotRunFinding)
{
    const std::string sample = testsupport::SampleDocuments().front();
    const testsupport::TempDir temp;
    const clitest::ProcessResult confined = clitest::RunQifValidate({sample, temp / "confined.xml"});
    ASSERT_TRUE(testsupport::PathExists(temp / "confined.xml")) << confined.err;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> environment;
        bool runsTheChecks;
    };
    const Case cases[] = {
        {"default", {}, {}, true},
        {"option", {"--sandbox=require"}, {}, false},
        {"variable", {}, {"ORVEL_QIF_SANDBOX=require"}, false},
        {"option over the variable", {"--sandbox=auto"}, {"ORVEL_QIF_SANDBOX=require"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = temp / (std::string(c.name) + ".xml");
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {sample, report});
        clitest::RunSetup setup;
        setup.wrapper = {ORVEL_TEST_WITHOUT_LANDLOCK};
        setup.environment = c.environment;
        const clitest::ProcessResult result = clitest::RunQifValidate(arguments, setup);
        ASSERT_TRUE(testsupport::PathExists(report)) << result.err;
        const std::string text = testsupport::ReadFile(report);
        if (c.runsTheChecks) {
            EXPECT_EQ(text, testsupport::ReadFile(temp / "confined.xml"));
        } else {
            EXPECT_NE(text.find("The rule checks were not run: the host requires the rule-check tool to run in a "
                                "sandbox, and this system offers none."),
                      std::string::npos)
                << text;
            EXPECT_EQ(result.status, 1) << result.err;
        }
    }
}
#endif
