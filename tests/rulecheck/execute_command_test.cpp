// The runner's face towards the rule-check step: its one message, when it is
// printed, and what comes back for each way a run can end.
#include "rulecheck/execute_command.h"

#include <chrono>
#include <csignal>

#include <gtest/gtest.h>

#include "process_probe.h"
#include "test_support.h"

using QIFValidation::CommandEnd;
using QIFValidation::CommandLimits;
using QIFValidation::CommandResult;
using QIFValidation::ExecuteCommand;
using testsupport::StdoutCapture;
using testsupport::TempDir;
using namespace std::chrono_literals;

TEST(ExecuteCommand, AToolThatCannotBeStartedGivesTheMessageWithoutLineEndAndNoOutput)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    TempDir dir;
    QIFValidation::RunFailure failure;
    const CommandResult result = ExecuteCommand(dir / "bin/xsltproc", {"--nonet", "a", "b"}, {60s, 1024}, failure);
    EXPECT_EQ(failure.printed, "popen() failed!");
    EXPECT_EQ(failure.kind, QIFValidation::FailureKind::ToolNotStarted);
    EXPECT_EQ(result.end, CommandEnd::NotStarted);
    EXPECT_EQ(result.output, "");
}

// The message stands for "the tool gave nothing": a tool that could not be
// started and one stopped at the time limit. Output past the cap is broken
// output for the caller, and a status or signal is the caller's to judge:
// no message for those.
TEST(ExecuteCommand, PrintsTheMessageOnlyWhenTheToolGaveNothing)
{
    ORVEL_SKIP_ON_WINDOWS("drives POSIX shell-script children and signals; tests/windows/ runs the Windows "
                          "process layer under Wine");
    struct Case {
        const char* label;
        const char* body;
        CommandEnd end;
        const char* output;
        const char* printed;
        QIFValidation::FailureKind kind;
    };
    const Case cases[] = {
        {"silent tool", "", CommandEnd::Exited, "", "", QIFValidation::FailureKind::None},
        {"failing tool", "printf '<r/>'\nexit 2\n", CommandEnd::Exited, "<r/>", "",
         QIFValidation::FailureKind::None},
        {"killed tool", "printf '<r>'\nkill -9 $$\n", CommandEnd::Signalled, "<r>", "",
         QIFValidation::FailureKind::None},
        {"tool past the cap", "printf '%65s' x\n", CommandEnd::OutputTooLarge, "", "",
         QIFValidation::FailureKind::None},
        {"tool at the time limit", "printf '<r>'\nexec sleep 100\n", CommandEnd::TimedOut, "", "popen() failed!",
         QIFValidation::FailureKind::ToolTimedOut},
    };
    const CommandLimits limits{1000ms, 64};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        testsupport::WriteScript(dir / "tool", std::string("#!/bin/sh\n") + c.body);
        QIFValidation::RunFailure failure;
        const CommandResult result = ExecuteCommand(dir / "tool", {}, limits, failure);
        EXPECT_EQ(failure.printed, c.printed);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.output, c.output);
    }
}

// The form the rule-check step still calls: output only from a tool that
// exited by itself.
