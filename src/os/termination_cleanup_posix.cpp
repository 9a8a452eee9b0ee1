#include "os/termination_cleanup.h"

#include "os/report_folder.h"
#include "os/termination_cleanup_slots.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace QIFValidation::os {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Slot {
    volatile std::sig_atomic_t used = 0;
    int folderFd = AT_FDCWD;
    int flags = 0;  // AT_REMOVEDIR for a folder
    char name[kMaxCleanupNameBytes] = {};
};

Slot g_slots[kMaxCleanupNames];
// The process that registered the names: a child between fork and exec
// shares the handler but must not remove anything.
volatile pid_t g_owner = 0;

extern "C" void RemoveAndDie(int signal)
{
    if (::getpid() == g_owner) {
        // Latest first: a file before the folder that holds it.
        for (std::size_t i = kMaxCleanupNames; i-- > 0;)
            if (g_slots[i].used) ::unlinkat(g_slots[i].folderFd, g_slots[i].name, g_slots[i].flags);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked while the handler runs; delivered, with the default action,
    // as soon as it returns.
    ::raise(signal);
}

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

void InstallTerminationCleanup()
{
    g_owner = ::getpid();
    struct sigaction handler {};
    handler.sa_handler = RemoveAndDie;
    handler.sa_mask = TerminationSet();  // one cleanup at a time
    handler.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &handler, nullptr);
    }
}

void IgnoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

TerminationSignalsHeld::TerminationSignalsHeld()
{
    static_assert(sizeof(sigset_t) <= sizeof(saved_), "sigset_t does not fit");
    const sigset_t set = TerminationSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &set, &previous);
    std::memcpy(saved_, &previous, sizeof previous);
}

TerminationSignalsHeld::~TerminationSignalsHeld()
{
    sigset_t previous;
    std::memcpy(&previous, saved_, sizeof previous);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

RemovedOnTermination::RemovedOnTermination(const ReportFolder* folder, const std::string& name, bool isFolder)
{
    const int folderFd = folder ? folder->Fd() : AT_FDCWD;
    if (name.size() >= kMaxCleanupNameBytes || name.find('\0') != std::string::npos) return;
    const TerminationSignalsHeld held;
    slot_ = TakeFreeSlot(g_slots, [&](Slot& slot) {
        slot.folderFd = folderFd;
        slot.flags = isFolder ? AT_REMOVEDIR : 0;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
    });
}

void GiveBackSlot(int slot) { g_slots[slot].used = 0; }

}  // namespace QIFValidation::os
