#include "os/termination_cleanup.h"

#include <cstring>

#include "os/wide_path.h"
#include "os/report_folder.h"
#include "os/process_lock_windows.h"
#include "os/termination_cleanup_slots.h"
#include "os/tool_start_lock.h"
#include "os/windows_errors.h"

namespace QIFValidation::os {

namespace {

struct Slot {
    volatile LONG used = 0;
    bool isFolder = false;
    // UTF-16, prepared when registered: the handler converts nothing.
    wchar_t name[kMaxCleanupNameBytes] = {};
};

Slot g_slots[kMaxCleanupNames];

// Taken by TerminationSignalsHeld and by the handler, which the system runs
// on a thread of its own: a held section makes the handler wait until a
// file and its slot agree. Recursive, as held sections nest.
ProcessLock g_lock;

CRITICAL_SECTION& Lock() { return g_lock.Get(); }

void RemoveAll()
{
    ::EnterCriticalSection(&Lock());
    // Latest first: a file before the folder that holds it.
    for (std::size_t i = kMaxCleanupNames; i-- > 0;) {
        if (!g_slots[i].used) continue;
        if (g_slots[i].isFolder)
            ::RemoveDirectoryW(g_slots[i].name);
        else
            ::DeleteFileW(g_slots[i].name);
        g_slots[i].used = 0;
    }
    ::LeaveCriticalSection(&Lock());
}

// Within both locks to the end: no private file is made and no tool is
// started (tool_start_lock.h) between the removal and the end.
[[noreturn]] void RemoveAllAndEnd(unsigned long status)
{
    const ToolStartHeld toolStart;
    ::EnterCriticalSection(&Lock());
    RemoveAll();
    ::TerminateProcess(::GetCurrentProcess(), status);
    // TerminateProcess on this process does not return.
    for (;;) ::Sleep(INFINITE);
}

BOOL WINAPI RemoveAndEnd(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        // Ended here, with the status Windows' own handler gives, rather
        // than by the next handler: whether that one comes and which status
        // it gives is the system's (Wine's ends with 0). At once, like a
        // signal's default action on POSIX: no exit code of the program's
        // or its DLLs' runs while another thread is inside a validation.
        RemoveAllAndEnd(kConsoleInterruptStatus);
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: RemoveAll(); break;
    default: break;
    }
    // Not handled: the next handler, in the end the system's own, decides.
    return FALSE;
}

}  // namespace

void InstallTerminationCleanup()
{
    // A program started with Ctrl-C turned off (CREATE_NEW_PROCESS_GROUP)
    // gets no Ctrl-C event at all, so it stays ignored as it was.
    Lock();
    ::SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

void RemoveRegisteredNamesAndEnd(unsigned long status) { RemoveAllAndEnd(status); }

void IgnoreFileSizeSignal()
{
    // Windows has no file size signal: a write past a quota fails with
    // ERROR_DISK_FULL, which the library reports.
}

TerminationSignalsHeld::TerminationSignalsHeld()
{
    (void)saved_;
    ::EnterCriticalSection(&Lock());
}

TerminationSignalsHeld::~TerminationSignalsHeld() { ::LeaveCriticalSection(&Lock()); }

RemovedOnTermination::RemovedOnTermination(const ReportFolder* folder, const std::string& name, bool isFolder)
{
    const std::wstring wide = FileApiPath(folder ? folder->Path() + name : name);
    if (wide.empty() || wide.size() >= kMaxCleanupNameBytes || wide.find(L'\0') != std::wstring::npos) return;
    const TerminationSignalsHeld held;
    slot_ = TakeFreeSlot(g_slots, [&](Slot& slot) {
        slot.isFolder = isFolder;
        std::memcpy(slot.name, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    });
}

void GiveBackSlot(int slot) { g_slots[slot].used = 0; }

}  // namespace QIFValidation::os
