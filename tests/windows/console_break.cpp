// Interrupts a qif-validate.exe run and checks what it leaves.
//
//   windows_console_break break|ctrl-c|close|kill|detached QIF_VALIDATE.EXE REPORT_FOLDER ARGUMENTS...
//
// Waits until the run is in its middle (the fake tool, started on a
// *slow* document, creates REPORT_FOLDER\tool-started, named to it by
// ORVEL_FAKE_TOOL_STARTED), then
//   break:  sends Ctrl-Break to the run's own process group (which Wine 8
//           cannot: skipped there);
//   ctrl-c: raises Ctrl-C in the run and its worker processes as the
//           console does: the system's console control routine
//           (CtrlRoutine), started on a thread of each process, which
//           calls the handlers the process registered. (Sent to the
//           console, Ctrl-C would reach this program too.)
//   close:  raises the console's closing (CTRL_CLOSE_EVENT) likewise;
//           after each of these three the program must end with
//           0xC000013A (STATUS_CONTROL_C_EXIT), leave no private report
//           file (.qif-validate-*.xml) in REPORT_FOLDER or below, and no
//           process it started (a worker, a rule-check tool) may run on;
//   kill:   ends the run (a batch) with TerminateProcess, which nothing can
//           catch; its worker processes must notice, end, and leave no
//           private report file;
//   detached: the run (a batch) is started without a console, as a GUI
//           launcher starts it (DETACHED_PROCESS); none of its worker
//           processes may have a console (which a console program started
//           without one gets: a window of its own on the desktop). Then
//           ended as in kill.
// Returns 0 when the checks pass, 77 (skipped, with the reason) when the
// system cannot send Ctrl-Break or start the control routine.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace {

// In `folder` or one level below (a batch's report folder and its
// subfolders).
bool PrivateFileIn(const std::wstring& folder, int depth = 1)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\.qif-validate-*.xml").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        ::FindClose(find);
        return true;
    }
    if (depth == 0) return false;
    find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
        const std::wstring name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            found = PrivateFileIn(folder + L"\\" + name, depth - 1);
    } while (!found && ::FindNextFileW(find, &data));
    ::FindClose(find);
    return found;
}

std::wstring Quoted(const std::wstring& word) { return L"\"" + word + L"\""; }

// CTest's SKIP_RETURN_CODE for this test.
constexpr int kSkipped = 77;

// What a run killed without a chance to clean up leaves.
void RemovePrivateFiles(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((folder + L"\\.qif-validate-*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        ::DeleteFileW((folder + L"\\" + data.cFileName).c_str());
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

// The processes `parent` started that are still running.
std::vector<DWORD> ChildrenOf(DWORD parent)
{
    std::vector<DWORD> children;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent)
            children.push_back(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return children;
}

// The processes `root` started, and theirs (a batch's workers and their
// rule-check tools), opened to wait for.
std::vector<HANDLE> DescendantsOf(DWORD root)
{
    std::vector<HANDLE> opened;
    std::vector<DWORD> parents{root};
    while (!parents.empty()) {
        const DWORD parent = parents.back();
        parents.pop_back();
        for (const DWORD child : ChildrenOf(parent)) {
            if (const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child))
                opened.push_back(process);
            parents.push_back(child);
        }
    }
    return opened;
}

// How many of `processes` still run `milliseconds` from now; those are
// ended.
int OutlivedBy(std::vector<HANDLE>& processes, DWORD milliseconds)
{
    int left = 0;
    const ULONGLONG until = ::GetTickCount64() + milliseconds;
    for (const HANDLE process : processes) {
        const ULONGLONG now = ::GetTickCount64();
        if (::WaitForSingleObject(process, now < until ? static_cast<DWORD>(until - now) : 0) != WAIT_OBJECT_0) {
            ::TerminateProcess(process, 1);
            ++left;
        }
        ::CloseHandle(process);
    }
    processes.clear();
    return left;
}

// The workers of `run` that have a console: AttachConsole joins a
// process's console and fails for one without.
int WorkersWithAConsole(DWORD run, std::size_t& workers)
{
    int withConsole = 0;
    const std::vector<DWORD> children = ChildrenOf(run);
    workers = children.size();
    for (const DWORD child : children) {
        ::FreeConsole();
        if (::AttachConsole(child)) {
            ++withConsole;
            ::FreeConsole();
            std::fprintf(stderr, "FAIL: worker %lu has a console\n", child);
        }
    }
    return withConsole;
}

// The routine a console starts in each attached process on a control
// event, at the same address in every process (the system's DLLs are
// loaded at one base for all); null where the system does not name it.
LPTHREAD_START_ROUTINE ConsoleControlRoutine()
{
    for (const wchar_t* module : {L"kernelbase.dll", L"kernel32.dll"}) {
        const HMODULE loaded = ::GetModuleHandleW(module);
        if (!loaded) continue;
        if (const FARPROC routine = ::GetProcAddress(loaded, "CtrlRoutine"))
            return reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine));
    }
    return nullptr;
}

// A thread of the process `id` that raises `event` there as the console
// does, made suspended; null when it cannot be made.
HANDLE RaisingThread(DWORD id, DWORD event, LPTHREAD_START_ROUTINE routine)
{
    const HANDLE process = ::OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                             PROCESS_VM_READ | PROCESS_VM_WRITE,
                                         FALSE, id);
    if (!process) return nullptr;
    const HANDLE thread =
        ::CreateRemoteThread(process, nullptr, 0, routine, reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)),
                             CREATE_SUSPENDED, nullptr);
    ::CloseHandle(process);
    return thread;
}

// Raises `event` in the run and in the processes it started (a batch's
// workers, the rule-check tool) at once, as every process on a console
// gets it: the threads are all made before any runs, since a process that
// is ending may never take a new one. The run's goes first: a tool that
// ended first could let the run end on its own.
bool RaiseInRun(DWORD run, DWORD event, LPTHREAD_START_ROUTINE routine)
{
    std::vector<HANDLE> threads{RaisingThread(run, event, routine)};
    if (!threads.front()) return false;
    for (const DWORD child : ChildrenOf(run))
        if (const HANDLE thread = RaisingThread(child, event, routine)) threads.push_back(thread);
    for (const HANDLE thread : threads) {
        ::ResumeThread(thread);
        ::CloseHandle(thread);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    const bool raised = mode == L"ctrl-c" || mode == L"close";
    if (argc < 5 || (mode != L"break" && !raised && mode != L"kill" && mode != L"detached")) {
        std::fprintf(stderr, "usage: windows_console_break break|ctrl-c|close|kill|detached QIF_VALIDATE.EXE "
                             "REPORT_FOLDER ARGUMENTS...\n");
        return 2;
    }
    const bool detached = mode == L"detached";
    const bool kill = mode == L"kill" || detached;
    ++argv;
    --argc;
    // Ctrl-Break reaches the processes of a console; a test runner gives
    // none.
    if (!detached && !::AllocConsole() && ::GetLastError() != ERROR_ACCESS_DENIED)  // ACCESS_DENIED: it has one
        std::fprintf(stderr, "note: no console of its own (error %lu)\n", ::GetLastError());
    const std::wstring started = std::wstring(argv[2]) + L"\\tool-started";
    ::DeleteFileW(started.c_str());
    // The run's processes inherit it, down to the fake tool.
    ::SetEnvironmentVariableW(L"ORVEL_FAKE_TOOL_STARTED", started.c_str());
    std::wstring commandLine = Quoted(argv[1]);
    for (int i = 3; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION run{};
    // A process group of its own for Ctrl-Break, which turns Ctrl-C off in
    // it; Ctrl-C and the closing are raised in this console's group.
    const DWORD creation = detached ? DETACHED_PROCESS : raised ? 0 : CREATE_NEW_PROCESS_GROUP;
    if (!::CreateProcessW(argv[1], &commandLine[0], nullptr, nullptr, FALSE, creation, nullptr, nullptr, &startup,
                          &run)) {
        std::fprintf(stderr, "FAIL: cannot start qif-validate.exe (error %lu)\n", ::GetLastError());
        return 1;
    }
    ::CloseHandle(run.hThread);
    bool seen = false;
    for (int i = 0; i < 600 && !seen; ++i) {
        if (::WaitForSingleObject(run.hProcess, 50) == WAIT_OBJECT_0) break;
        seen = ::GetFileAttributesW(started.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    ::DeleteFileW(started.c_str());
    if (!seen) {
        ::TerminateProcess(run.hProcess, 1);
        std::fprintf(stderr, "FAIL: the run ended before the rule-check tool started\n");
        return 1;
    }
    int consoles = 0;
    if (detached) {
        std::size_t workers = 0;
        consoles = WorkersWithAConsole(run.dwProcessId, workers);
        if (workers == 0) {
            std::fprintf(stderr, "FAIL: the batch has no worker processes to look at\n");
            ++consoles;
        }
    }
    if (kill) {
        ::TerminateProcess(run.hProcess, 1);
        ::WaitForSingleObject(run.hProcess, INFINITE);
        // The workers watch the batch's process; give them a moment.
        for (int i = 0; i < 200 && PrivateFileIn(argv[2]); ++i) ::Sleep(50);
        if (PrivateFileIn(argv[2])) {
            RemovePrivateFiles(argv[2]);
            std::fprintf(stderr, "FAIL: a worker's private report file outlived its batch by 10 s\n");
            return 1;
        }
        if (consoles != 0) return 1;
        std::printf("batch killed: its workers removed their private files\n");
        return 0;
    }
    const DWORD event = mode == L"ctrl-c" ? CTRL_C_EVENT : mode == L"close" ? CTRL_CLOSE_EVENT : CTRL_BREAK_EVENT;
    const char* const eventName = mode == L"ctrl-c" ? "Ctrl-C" : mode == L"close" ? "closing" : "Ctrl-Break";
    const LPTHREAD_START_ROUTINE routine = ConsoleControlRoutine();
    // To the run's own process group only: nothing else on the console
    // (a test runner, a shell) gets it.
    std::vector<HANDLE> descendants = DescendantsOf(run.dwProcessId);
    const bool sent = raised ? routine && RaiseInRun(run.dwProcessId, event, routine)
                             : ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.dwProcessId) != 0;
    if (!sent) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(run.hProcess, 1);
        ::WaitForSingleObject(run.hProcess, INFINITE);
        OutlivedBy(descendants, 5000);
        RemovePrivateFiles(argv[2]);
        // Wine 8 refuses console control events for a console it made
        // without a terminal; Windows sends them.
        std::printf("SKIPPED: the system cannot %s the %s event (error %lu)\n",
                    raised ? "start the console's control routine for" : "send the run", eventName, error);
        return kSkipped;
    }
    if (raised) std::printf("%s raised through the console's control routine\n", eventName);
    if (::WaitForSingleObject(run.hProcess, 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(run.hProcess, 1);
        std::fprintf(stderr, "FAIL: the run did not end after the %s event\n", eventName);
        return 1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(run.hProcess, &code);
    int failures = 0;
    if (code != STATUS_CONTROL_C_EXIT) {
        std::fprintf(stderr, "FAIL: exit code 0x%08lX, expected 0xC000013A\n", code);
        ++failures;
    }
    // A batch's workers end by the event too, or when they see the batch
    // gone: give them a moment.
    for (int i = 0; i < 200 && PrivateFileIn(argv[2]); ++i) ::Sleep(50);
    if (PrivateFileIn(argv[2])) {
        RemovePrivateFiles(argv[2]);
        std::fprintf(stderr, "FAIL: a private report file is still there\n");
        ++failures;
    }
    // Nothing the run started may outlive it: a rule-check tool left
    // suspended outside its job would run on for good.
    if (const int left = OutlivedBy(descendants, 10000)) {
        std::fprintf(stderr, "FAIL: %d process(es) the run started outlived it by 10 s\n", left);
        ++failures;
    }
    if (failures == 0) std::printf("%s: exit code 0x%08lX, no private file or process left\n", eventName, code);
    return failures == 0 ? 0 : 1;
}
