#include "batch_worker_launch.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qifvalidate {

namespace {

#ifdef __linux__
// The process's threads as the kernel counts them; 0 when that cannot be
// read.
unsigned ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) != 0) continue;
        const unsigned long count = std::strtoul(line.c_str() + 8, nullptr, 10);
        return count > 0 && count < UINT_MAX ? static_cast<unsigned>(count) : 0;
    }
    return 0;
}
#endif

}  // namespace

WorkerLaunch ChooseWorkerLaunch()
{
#ifdef __linux__
    const char* asked = std::getenv(kWorkerLaunchVariable);
    if (asked && std::strcmp(asked, "spawn") == 0) return WorkerLaunch::Started;
    return ThreadCount() == 1 ? WorkerLaunch::Forked : WorkerLaunch::Started;
#else
    return WorkerLaunch::Forked;
#endif
}

int HighestOpenDescriptor()
{
#ifdef __linux__
    // The descriptors actually open: the limit may be a million.
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        int highest = STDERR_FILENO;
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > highest && fd < INT_MAX)
                highest = static_cast<int>(fd);
        }
        ::closedir(dir);
        return highest;
    }
#endif
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= static_cast<rlim_t>(INT_MAX))
        return static_cast<int>(limit.rlim_cur) - 1;
    return 65535;
}

void CloseInheritedDescriptors(int keep, int highest) noexcept
{
    const int first = STDERR_FILENO + 1;
#if defined(SYS_close_range)
    // Linux 5.9 and later close each range in one call. `keep` may lie
    // below the range: a batch started with standard input closed gets
    // descriptor 0 for a socket.
    const bool below = keep <= first || ::syscall(SYS_close_range, first, keep - 1, 0) == 0;
    const int from = keep < first ? first : keep + 1;
    if (below && ::syscall(SYS_close_range, from, ~0U, 0) == 0) return;
#endif
    for (int fd = first; fd <= highest; ++fd)
        if (fd != keep) ::close(fd);
}

WorkerExec WorkerExecFor(int channel, pid_t batch)
{
    WorkerExec exec;
    exec.program = "/proc/self/exe";
    exec.words = {"qif-validate", kWorkerFlag, std::to_string(channel), std::to_string(batch)};
    for (std::string& word : exec.words) exec.argv.push_back(word.data());
    exec.argv.push_back(nullptr);
    return exec;
}

void ExecWorker(const WorkerExec& exec, int channel) noexcept
{
    // The socket was made close-on-exec, as every descriptor of the batch.
    if (::fcntl(channel, F_SETFD, 0) != 0) return;
    ::execv(exec.program.c_str(), exec.argv.data());
}

}  // namespace qifvalidate
