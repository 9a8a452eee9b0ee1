// Runs the rule-check tool under its limits and collects what it prints on
// standard output.
#ifndef ORVEL_RULECHECK_EXECUTE_COMMAND_H
#define ORVEL_RULECHECK_EXECUTE_COMMAND_H

#include <string>
#include <vector>

#include "os/process.h"
#include "results/run_failure.h"
#include "rulecheck/rule_check_limits.h"

namespace QIFValidation {

// How the tool's run ended; see os/process.h for each value.
using CommandEnd = os::ChildEnd;
// The tool's output (only for Exited and Signalled: empty after a limit was
// hit), how it ended, its exit code and its signal.
using CommandResult = os::ChildResult;
// The time limit (wall clock, whole run) and the output cap. The rule-check
// step passes the run's time limit and RuleCheckOutputCap for the document.
using CommandLimits = os::ChildLimits;

// Starts `program` directly (no shell) with `arguments`, and collects its
// whole standard output, byte for byte. Standard error, working directory
// and environment are the host's. The tool and everything it starts run in
// a group of their own that is killed when the output is complete and the
// tool has ended, at the time limit, past the output cap, and with the
// host; the tool has been reaped when this returns.
//
// Notes ToolNotStarted or ToolTimedOut in `failure`, with the text
// "popen() failed!" (the wording hosts already look for), when the tool
// could not be started and when it was stopped at the time limit; in both
// cases the output is empty and the caller goes on as if the tool had
// printed nothing. Notes nothing for the other ends: an OutputTooLarge
// result, with empty output, is the caller's broken output, and an exit
// status or a signal is the caller's to judge.
CommandResult ExecuteCommand(const std::string& program, const std::vector<std::string>& arguments,
                             const CommandLimits& limits, RunFailure& failure);

}  // namespace QIFValidation

#endif
