// A stand-in for xsltproc.exe, for what the real tool never does. It
// passes qif-validate's stylesheet check (the stylesheet applied to itself:
// the last two arguments are the same) at once; for a document it acts by
// the document's name:
//   *slow*   prints nothing for a minute (a run to interrupt), first
//            creating the file that ORVEL_FAKE_TOOL_STARTED names, if set,
//            to say that the run is in its middle;
//   *crash*  ends the process that started it (a batch's worker) as a
//            crash would (0xC0000005);
//   other    says one line on standard error and prints a clean result.
// Beside a file named "output" it is the GoogleTest programs' stand-in
// instead (their shell scripts on Linux): each run adds a line to "runs"
// beside it, writes its arguments (its own name first, UTF-8, one a line)
// to "argv", prints "output" and ends with the number in "exit-code" (0
// when there is none). More files beside it change what such a run does:
//   skip-check      qif-validate's stylesheet check ("--nonet S S") ends at
//                   once with 0 and is not recorded, so that only the run
//                   itself is seen;
//   stderr          printed on standard error;
//   sleep-ms        milliseconds to wait before printing;
//   variable        the name of an environment variable whose value (or
//                   "unset") the run writes to "variable-value";
//   barrier         "FOLDER" and "COUNT" on two lines: the run makes a file
//                   of its own in FOLDER and waits (at most 5 s) until
//                   COUNT files are there;
//   by-name         a document named *crash* ends the tool's parent as a
//                   crash would, one named *fail* says "tool: cannot read
//                   it" on standard error and ends with 1;
//   delegate        the path of a program (the real xsltproc.exe) that the
//                   run starts with its own arguments and standard
//                   streams instead of printing "output", ending as it does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

namespace {

DWORD ParentProcessId()
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == ::GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    ::CloseHandle(snapshot);
    return parent;
}

// The folder of this program, with its separator.
std::wstring OwnFolder()
{
    wchar_t path[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
    std::wstring own(path, length);
    return own.substr(0, own.find_last_of(L"\\/") + 1);
}

void RecordArguments(const std::wstring& path)
{
    FILE* record = ::_wfopen(path.c_str(), L"wb");
    if (!record) return;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; arguments && i < count; ++i) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<size_t>(size > 0 ? size : 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, utf8.data(), size, nullptr, nullptr);
        std::fprintf(record, "%s\n", utf8.c_str());
    }
    ::LocalFree(arguments);
    std::fclose(record);
}

// The whole of a file beside this program; false when there is none.
bool ReadBeside(const std::wstring& name, std::string& content)
{
    FILE* file = ::_wfopen((OwnFolder() + name).c_str(), L"rb");
    if (!file) return false;
    content.clear();
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, got);
    std::fclose(file);
    return true;
}

void WriteBeside(const std::wstring& name, const std::string& content)
{
    if (FILE* file = ::_wfopen((OwnFolder() + name).c_str(), L"wb")) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
}

std::wstring Wide(const std::string& utf8)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

void EndParentAsACrash()
{
    const HANDLE parent = ::OpenProcess(PROCESS_TERMINATE, FALSE, ParentProcessId());
    if (parent) ::TerminateProcess(parent, 0xC0000005);
    ::Sleep(5000);
}

// One more file in the barrier's folder, then the wait for the others.
void PassBarrier(const std::string& text)
{
    const std::string folder = FirstLine(text);
    const std::string rest = text.substr(std::min(text.size(), text.find('\n') + 1));
    const int count = std::atoi(rest.c_str());
    const std::wstring wideFolder = Wide(folder) + L"\\";
    if (FILE* own = ::_wfopen((wideFolder + std::to_wstring(::GetCurrentProcessId())).c_str(), L"wb"))
        std::fclose(own);
    for (int waited = 0; waited < 500; ++waited) {
        int seen = 0;
        WIN32_FIND_DATAW entry;
        const HANDLE find = ::FindFirstFileW((wideFolder + L"*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++seen;
            } while (::FindNextFileW(find, &entry));
            ::FindClose(find);
        }
        if (seen >= count) return;
        ::Sleep(10);
    }
}

// Runs `program` with this run's arguments, as they were quoted, and
// standard streams; its exit code.
int RunInstead(const std::string& program)
{
    const std::wstring wide = Wide(FirstLine(program));
    const wchar_t* line = ::GetCommandLineW();
    // Past this program's own name, quoted or not.
    if (*line == L'"') {
        for (++line; *line && *line != L'"'; ++line) {
        }
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    std::wstring commandLine = L"\"" + wide + L"\"" + line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(wide.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started))
        return 127;
    ::CloseHandle(started.hThread);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hProcess);
    return static_cast<int>(code);
}

// Acts as the test programs' stand-in when there is an output file; the
// exit code is in `code`.
bool PrintOutputFile(int argc, char** argv, int& code)
{
    std::string output;
    if (!ReadBeside(L"output", output)) return false;
    std::string ignored;
    code = 0;
    if (argc == 4 && std::strcmp(argv[2], argv[3]) == 0 && ReadBeside(L"skip-check", ignored)) return true;
    const std::wstring here = OwnFolder();
    if (FILE* runs = ::_wfopen((here + L"runs").c_str(), L"ab")) {
        std::fputs("run\n", runs);
        std::fclose(runs);
    }
    RecordArguments(here + L"argv");
    std::string text;
    if (ReadBeside(L"variable", text)) {
        const char* value = std::getenv(FirstLine(text).c_str());
        WriteBeside(L"variable-value", value ? value : "unset");
    }
    if (ReadBeside(L"barrier", text)) PassBarrier(text);
    if (ReadBeside(L"sleep-ms", text)) ::Sleep(static_cast<DWORD>(std::atol(text.c_str())));
    if (ReadBeside(L"exit-code", text) && std::sscanf(text.c_str(), "%d", &code) != 1) code = 0;
    if (ReadBeside(L"by-name", ignored)) {
        const char* document = argc > 1 ? argv[argc - 1] : "";
        if (std::strstr(document, "crash")) {
            EndParentAsACrash();
            code = 1;
            return true;
        }
        if (std::strstr(document, "fail")) {
            // In text mode, CR LF, as a Windows tool's messages come.
            std::fprintf(stderr, "tool: cannot read it\n");
            code = 1;
            return true;
        }
    }
    if (ReadBeside(L"delegate", text)) {
        code = RunInstead(text);
        return true;
    }
    if (ReadBeside(L"stderr", text)) {
        ::_setmode(::_fileno(stderr), _O_BINARY);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    ::_setmode(::_fileno(stdout), _O_BINARY);
    std::fwrite(output.data(), 1, output.size(), stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int code = 0;
    if (PrintOutputFile(argc, argv, code)) return code;
    if (argc >= 3 && std::strcmp(argv[argc - 1], argv[argc - 2]) == 0) return 0;
    const char* document = argc > 1 ? argv[argc - 1] : "";
    if (std::strstr(document, "slow")) {
        if (const wchar_t* started = _wgetenv(L"ORVEL_FAKE_TOOL_STARTED")) {
            const HANDLE mark = ::CreateFileW(started, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (mark != INVALID_HANDLE_VALUE) ::CloseHandle(mark);
        }
        ::Sleep(60000);
        return 0;
    }
    if (std::strstr(document, "crash")) {
        EndParentAsACrash();
        return 1;
    }
    std::fprintf(stderr, "fake tool: a word on standard error\n");
    std::printf("<?xml version=\"1.0\"?>\n<CheckReport><CheckFormat></CheckFormat><CheckQuality></CheckQuality>"
                "<CheckSemantic></CheckSemantic></CheckReport>\n");
    return 0;
}
