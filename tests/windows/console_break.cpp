// Interrupts a qif-validate.exe run and checks what it leaves.
//
//   windows_console_break break|kill|detached QIF_VALIDATE.EXE REPORT_FOLDER ARGUMENTS...
//
// Waits until the run is in its middle (the fake tool, started on a
// *slow* document, creates REPORT_FOLDER\tool-started, named to it by
// ORVEL_FAKE_TOOL_STARTED), then
//   break: sends Ctrl-Break to the run's own process group; the program
//          must end as Windows ends it (0xC000013A) and leave no private
//          report file (.qif-validate-*.xml) in REPORT_FOLDER or below;
//   kill:  ends the run (a batch) with TerminateProcess, which nothing can
//          catch; its worker processes must notice, end, and leave no
//          private report file;
//   detached: the run (a batch) is started without a console, as a GUI
//          launcher starts it (DETACHED_PROCESS); none of its worker
//          processes may have a console (which a console program started
//          without one gets: a window of its own on the desktop). Then
//          ended as in kill.
// Returns 0 when the checks pass, 77 (skipped, with the reason) when the
// system cannot send Ctrl-Break.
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

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (argc < 5 || (mode != L"break" && mode != L"kill" && mode != L"detached")) {
        std::fprintf(
            stderr,
            "usage: windows_console_break break|kill|detached QIF_VALIDATE.EXE REPORT_FOLDER ARGUMENTS...\n");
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
    if (!::CreateProcessW(argv[1], &commandLine[0], nullptr, nullptr, FALSE,
                          detached ? DETACHED_PROCESS : CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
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
    // To the run's own process group only: nothing else on the console
    // (a test runner, a shell) gets it.
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.dwProcessId)) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(run.hProcess, 1);
        ::WaitForSingleObject(run.hProcess, INFINITE);
        RemovePrivateFiles(argv[2]);
        // Wine 8 refuses console control events for a console it made
        // without a terminal; Windows sends them.
        std::printf("SKIPPED: the system cannot send Ctrl-Break to the run here (error %lu)\n", error);
        return kSkipped;
    }
    if (::WaitForSingleObject(run.hProcess, 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(run.hProcess, 1);
        std::fprintf(stderr, "FAIL: the run did not end after Ctrl-Break\n");
        return 1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(run.hProcess, &code);
    int failures = 0;
    if (code != STATUS_CONTROL_C_EXIT) {
        std::fprintf(stderr, "FAIL: exit code 0x%08lX, expected 0xC000013A\n", code);
        ++failures;
    }
    if (PrivateFileIn(argv[2])) {
        std::fprintf(stderr, "FAIL: the private report file is still there\n");
        ++failures;
    }
    if (failures == 0) std::printf("Ctrl-Break: exit code 0x%08lX, no private file left\n", code);
    return failures == 0 ? 0 : 1;
}
