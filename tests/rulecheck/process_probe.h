// Watching the processes a fake tool leaves behind, and readable names for
// how a run ended.
#ifndef ORVEL_TESTS_RULECHECK_PROCESS_PROBE_H
#define ORVEL_TESTS_RULECHECK_PROCESS_PROBE_H

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

#include "os/process.h"

namespace rulechecktest {

// The process ids in `path`, one a line, as a fake tool wrote them with
// `echo $$ >> FILE` or `echo $! >> FILE`. Empty when there is no such file.
std::vector<pid_t> ReadPids(const std::string& path);

// Waits up to `within` for `path` to hold a process id, and returns it; 0
// when none came.
pid_t AwaitPid(const std::string& path, std::chrono::milliseconds within);

// True once process `pid` no longer runs (gone, or a zombie that its new
// parent has not reaped yet), waiting up to `within` for that.
bool ProcessEnds(pid_t pid, std::chrono::milliseconds within);

}  // namespace rulechecktest

namespace QIFValidation::os {

// Names in GoogleTest's messages instead of a byte dump.
inline void PrintTo(ChildEnd end, std::ostream* out)
{
    const char* names[] = {"Exited", "Signalled", "TimedOut", "OutputTooLarge", "NotStarted"};
    *out << names[static_cast<int>(end)];
}

}  // namespace QIFValidation::os

#endif
