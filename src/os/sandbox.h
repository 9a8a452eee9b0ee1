// Confinement of a child program to what it must read.
//
// The rule-check tool reads whatever a stylesheet names (document(),
// external entities, includes) and can write files (exsl:document). The
// library vets what it hands the tool, but cannot vet what a stylesheet
// asks for; the sandbox closes that for every stylesheet at once.
//
// Linux (Landlock, kernel 5.13 and later, used as far as the kernel's ABI
// version goes): the child may read the files and folders it is given and
// what the dynamic loader needs (the C library's folder, ld.so.cache), may
// execute the program and the loader only, writes nowhere, and where the
// kernel has network rules (ABI 4) binds and connects no TCP port; from ABI
// 6 it neither reaches abstract UNIX sockets nor signals processes outside
// its own domain. It starts with no_new_privs and the resource limits below.
//
// Windows: the child runs with a restricted token at low integrity. It can
// write only where low-integrity processes may (its own LocalLow temp); it
// can still read whatever the user can. See docs/security.md.
//
// Elsewhere, and on a Linux kernel without Landlock, Available() is false
// and nothing is confined.
#ifndef ORVEL_OS_SANDBOX_H
#define ORVEL_OS_SANDBOX_H

#include <cstdint>
#include <string>
#include <vector>

namespace QIFValidation::os {

// The confined child's resource limits (POSIX), bounded so that a runaway
// stylesheet cannot take the machine. xsltproc with the project's checks
// peaks at 1.9 GiB resident on a generated 100 MB model, about linearly:
// 64 GiB of address space leaves room for models of a few gigabytes, as
// the time limit does.
inline constexpr std::uint64_t kSandboxAddressSpaceBytes = std::uint64_t{64} * 1024 * 1024 * 1024;
// Files the child writes (the sandbox lets it write none); SIGXFSZ is
// ignored, so that a write past it fails rather than killing the tool.
// The inherited standard error is a file for some hosts: its writes count
// too, which is why this is not zero.
inline constexpr std::uint64_t kSandboxFileSizeBytes = std::uint64_t{1} * 1024 * 1024 * 1024;
// Open descriptors: the tool holds the stylesheets, the document and the
// linked documents it is given (at most 32) at once at most.
inline constexpr std::uint64_t kSandboxOpenFiles = 256;

// True when this system can confine a child at all (Linux: Landlock is
// enabled in the running kernel). Cheap after the first call.
bool SandboxAvailable();

// The Landlock ABI version of the running kernel (0 without Landlock, and
// on other systems).
int LandlockAbiVersion();

// One run's confinement, prepared in the parent before the child starts
// (opening the allowed paths needs the allocator and the file system,
// which the child must not use), entered by the child just before it
// executes the program. Not copyable; one per run, used by one thread.
class ToolSandbox {
public:
    ToolSandbox() = default;
    ~ToolSandbox();
    ToolSandbox(const ToolSandbox&) = delete;
    ToolSandbox& operator=(const ToolSandbox&) = delete;

    // `program`: the executable the child runs. `readable`: the files and
    // folders (a folder with everything below it) it may read. False when
    // the system has no sandbox, or when a path could not be opened or a
    // rule not be made: then nothing is prepared, and a caller that wants
    // confinement must not start the child.
    bool Prepare(const std::string& program, const std::vector<std::string>& readable);

    bool Prepared() const noexcept { return handle_ != kNoHandle; }

    // POSIX: called in the child between fork and exec; async-signal-safe
    // (system calls only). Sets no_new_privs and the resource limits and
    // restricts the process. 0, or the errno of the step that failed; the
    // child must then not execute the program.
    int EnterInChild() const noexcept;

    // Windows: the restricted token the child is created with (a HANDLE).
    void* Token() const noexcept { return reinterpret_cast<void*>(handle_); }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    // Linux: the Landlock ruleset's descriptor; Windows: the token.
    std::intptr_t handle_ = kNoHandle;
};

}  // namespace QIFValidation::os

#endif
