// A stand-in for xsltproc.exe, for what the real tool never does. It
// passes qif-validate's stylesheet check (the stylesheet applied to itself:
// the last two arguments are the same) at once; for a document it acts by
// the document's name:
//   *slow*   prints nothing for a minute (a run to interrupt);
//   *crash*  ends the process that started it (a batch's worker) as a
//            crash would (0xC0000005);
//   other    says one line on standard error and prints a clean result.
// Beside a file named "output" it is the GoogleTest programs' stand-in
// instead (their shell scripts on Linux): each run adds a line to "runs"
// beside it, writes its arguments (its own name first, UTF-8, one a line)
// to "argv", prints "output" and ends with the number in "exit-code" (0
// when there is none).
#include <cstdio>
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

// Acts as the test programs' stand-in when there is an output file; the
// exit code is in `code`.
bool PrintOutputFile(int& code)
{
    const std::wstring here = OwnFolder();
    FILE* output = ::_wfopen((here + L"output").c_str(), L"rb");
    if (!output) return false;
    if (FILE* runs = ::_wfopen((here + L"runs").c_str(), L"ab")) {
        std::fputs("run\n", runs);
        std::fclose(runs);
    }
    RecordArguments(here + L"argv");
    code = 0;
    if (FILE* exitCode = ::_wfopen((here + L"exit-code").c_str(), L"rb")) {
        if (std::fscanf(exitCode, "%d", &code) != 1) code = 0;
        std::fclose(exitCode);
    }
    ::_setmode(::_fileno(stdout), _O_BINARY);
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;) std::fwrite(buffer, 1, got, stdout);
    std::fclose(output);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int code = 0;
    if (PrintOutputFile(code)) return code;
    if (argc >= 3 && std::strcmp(argv[argc - 1], argv[argc - 2]) == 0) return 0;
    const char* document = argc > 1 ? argv[argc - 1] : "";
    if (std::strstr(document, "slow")) {
        ::Sleep(60000);
        return 0;
    }
    if (std::strstr(document, "crash")) {
        const HANDLE parent = ::OpenProcess(PROCESS_TERMINATE, FALSE, ParentProcessId());
        if (parent) ::TerminateProcess(parent, 0xC0000005);
        ::Sleep(5000);
        return 1;
    }
    std::fprintf(stderr, "fake tool: a word on standard error\n");
    std::printf("<?xml version=\"1.0\"?>\n<CheckReport><CheckFormat></CheckFormat><CheckQuality></CheckQuality>"
                "<CheckSemantic></CheckSemantic></CheckReport>\n");
    return 0;
}
