// The runner's face towards the rule-check step: its one message and its
// result when the tool cannot be started.
#include "rulecheck/execute_command.h"

#include <gtest/gtest.h>

#include "test_support.h"

using QIFValidation::ExecuteCommand;
using testsupport::StdoutCapture;
using testsupport::TempDir;

TEST(ExecuteCommand, AToolThatCannotBeStartedGivesTheMessageWithoutLineEndAndNoOutput)
{
    TempDir dir;
    StdoutCapture capture;
    const std::string output = ExecuteCommand(dir / "bin/xsltproc", {"--nonet", "a", "b"});
    std::cout << "next";
    EXPECT_EQ(capture.Finish(), "popen() failed!next");
    EXPECT_EQ(output, "");
}

TEST(ExecuteCommand, PrintsNothingOfItsOwnWhenTheToolRuns)
{
    struct Case {
        const char* label;
        const char* body;
        const char* output;
    };
    const Case cases[] = {
        {"silent tool", "", ""},
        {"failing tool", "printf '<r/>'\nexit 2\n", "<r/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        testsupport::WriteScript(dir / "tool", std::string("#!/bin/sh\n") + c.body);
        StdoutCapture capture;
        const std::string output = ExecuteCommand(dir / "tool", {});
        EXPECT_EQ(capture.Finish(), "");
        EXPECT_EQ(output, c.output);
    }
}
