#include "os/sandbox.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The system calls have the same numbers on every architecture; older C
// library headers lack their names.
#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#endif
#ifndef SYS_landlock_add_rule
#define SYS_landlock_add_rule 445
#endif
#ifndef SYS_landlock_restrict_self
#define SYS_landlock_restrict_self 446
#endif

namespace QIFValidation::os {
namespace {

// The kernel's rights, by the ABI version that brought them. Spelled out
// here because the build machine's kernel headers may be older than the
// kernel the library runs on.
constexpr std::uint64_t kFsExecute = 1ULL << 0;
constexpr std::uint64_t kFsReadFile = 1ULL << 2;
constexpr std::uint64_t kFsReadDir = 1ULL << 3;
constexpr std::uint64_t kFsAbi1 = (1ULL << 13) - 1;            // execute, read, write, make, remove
constexpr std::uint64_t kFsRefer = 1ULL << 13;                 // ABI 2
constexpr std::uint64_t kFsTruncate = 1ULL << 14;              // ABI 3
constexpr std::uint64_t kFsIoctlDev = 1ULL << 15;              // ABI 5
constexpr std::uint64_t kNetBindTcp = 1ULL << 0;               // ABI 4
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;            // ABI 4
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;  // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;              // ABI 6

// The ruleset attribute as the newest ABI used here knows it; older kernels
// are given only the part they know (its size tells them which).
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};

int QueryAbiVersion()
{
    const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 && version < INT_MAX ? static_cast<int>(version) : 0;
}

RulesetAttributes AttributesFor(int abi, std::size_t& size)
{
    RulesetAttributes attributes;
    attributes.handledAccessFs = kFsAbi1;
    size = sizeof attributes.handledAccessFs;
    if (abi >= 2) attributes.handledAccessFs |= kFsRefer;
    if (abi >= 3) attributes.handledAccessFs |= kFsTruncate;
    if (abi >= 4) {
        // No port rule is added: every TCP bind and connect is refused.
        attributes.handledAccessNet = kNetBindTcp | kNetConnectTcp;
        size = offsetof(RulesetAttributes, scoped);
    }
    if (abi >= 5) attributes.handledAccessFs |= kFsIoctlDev;
    if (abi >= 6) {
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size = sizeof attributes;
    }
    return attributes;
}

// The folder of the C library, where the dynamic loader and the libraries
// of the system's programs lie (a multiarch folder on Debian, lib64 on
// others); a run of xsltproc traced with strace opens nothing else of the
// system but /etc/ld.so.cache.
std::string LibraryFolder()
{
    Dl_info info = {};
    if (::dladdr(reinterpret_cast<void*>(&::getpid), &info) == 0 || !info.dli_fname) return {};
    char* real = ::realpath(info.dli_fname, nullptr);
    if (!real) return {};
    std::string path(real);
    std::free(real);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

const std::string& SystemLibraryFolder()
{
    static const std::string folder = LibraryFolder();
    return folder;
}

constexpr char kLoaderCache[] = "/etc/ld.so.cache";

class PathFd {
public:
    explicit PathFd(const std::string& path) : fd_(::open(path.c_str(), O_PATH | O_CLOEXEC)) {}
    ~PathFd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    PathFd(const PathFd&) = delete;
    PathFd& operator=(const PathFd&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// A path that no one can reach when the run starts: it needs no rule, since whatever is
// made there later lies outside every rule and stays closed to the child.
bool Unreachable(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP || error == ENAMETOOLONG;
}

// Allows `access` beneath `path` (a folder) or on it (a file: only the
// file rights of `access`). True, with no rule, for a path no one can
// reach; false when the path cannot be opened for another reason or the
// kernel refuses the rule.
bool AllowPath(int ruleset, const std::string& path, std::uint64_t access)
{
    const PathFd target(path);
    if (target.get() < 0) return Unreachable(errno);
    struct stat status;
    if (::fstat(target.get(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) access &= ~kFsReadDir;
    struct landlock_path_beneath_attr rule = {};
    rule.allowed_access = access;
    rule.parent_fd = target.get();
    return ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

// Lowers a limit to `most`; a lower limit that the host set stays.
int LowerLimit(int resource, std::uint64_t most) noexcept
{
    struct rlimit limit;
    if (::getrlimit(resource, &limit) != 0) return errno;
    const rlim_t cap = static_cast<rlim_t>(most);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > cap) limit.rlim_max = cap;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(resource, &limit) == 0 ? 0 : errno;
}

}  // namespace

int LandlockAbiVersion()
{
    static const int version = QueryAbiVersion();
    return version;
}

bool SandboxAvailable() { return LandlockAbiVersion() > 0; }

ToolSandbox::~ToolSandbox()
{
    if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

bool ToolSandbox::Prepare(const std::string& program, const std::vector<std::string>& readable)
{
    const int abi = LandlockAbiVersion();
    if (abi <= 0 || Prepared()) return false;
    std::size_t size = 0;
    const RulesetAttributes attributes = AttributesFor(abi, size);
    const long created = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
    if (created < 0) return false;
    const int ruleset = static_cast<int>(created);  // close-on-exec from the kernel
    const auto giveUp = [ruleset] {
        ::close(ruleset);
        return false;
    };
    if (!AllowPath(ruleset, program, kFsReadFile | kFsExecute)) return giveUp();
    for (const std::string& path : readable)
        if (!AllowPath(ruleset, path, kFsReadFile | kFsReadDir)) return giveUp();
    // The loader needs both; a system without them (a static tool) does not.
    const std::string& libraries = SystemLibraryFolder();
    if (!libraries.empty()) AllowPath(ruleset, libraries, kFsReadFile | kFsReadDir | kFsExecute);
    AllowPath(ruleset, kLoaderCache, kFsReadFile);
    handle_ = ruleset;
    return true;
}

int ToolSandbox::EnterInChild() const noexcept
{
    if (!Prepared()) return EINVAL;
    // Keeps a set-user-id program from gaining rights; Landlock requires it
    // of a process without CAP_SYS_ADMIN.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
    if (const int error = LowerLimit(RLIMIT_AS, kSandboxAddressSpaceBytes)) return error;
    if (const int error = LowerLimit(RLIMIT_FSIZE, kSandboxFileSizeBytes)) return error;
    if (const int error = LowerLimit(RLIMIT_NOFILE, kSandboxOpenFiles)) return error;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0) return errno;
    if (::syscall(SYS_landlock_restrict_self, static_cast<int>(handle_), 0) != 0) return errno;
    return 0;
}

}  // namespace QIFValidation::os
