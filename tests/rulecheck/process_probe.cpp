/*
 * Polls files and the process table so that tests can follow a tool's start and end. A test gets
 * an id from AwaitPid or ReadPids and hands it to ProcessEnds; both waits probe first and look at
 * the deadline afterwards, so a zero wait still probes once.
 */
#include "process_probe.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>

#include "test_support.h"

namespace rulechecktest {
namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// The state letter of /proc/PID/stat, which follows the command name in
// parentheses; 0 when the process is gone.
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may itself hold a parenthesis, so the last one counts: "12 (a) b) S 1"
    // gives S.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return 0;
    return text[close + 2];
}

}  // namespace

std::vector<pid_t> ReadPids(const std::string& path)
{
    std::vector<pid_t> pids;
    std::ifstream file(path);
    for (long pid; file >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

pid_t AwaitPid(const std::string& path, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        const std::vector<pid_t> pids = ReadPids(path);
        if (!pids.empty()) return pids.front();
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool ProcessEnds(pid_t pid, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Signal 0 delivers nothing and only tests existence. A zombie still passes it, hence the
        // look at the state below.
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        const char state = ProcessState(pid);
        if (state == 0 || state == 'Z' || state == 'X') return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace rulechecktest
