// The Windows process runner and fake rule-check tool of the CLI tests.
// qif-validate.exe is started with CreateProcessW: its command line quoted
// the way the C runtime splits it again, standard input NUL, standard
// output and error to files (or a pipe) that are read back, and the process
// in a job object that kills whatever is left of the run (xsltproc.exe, a
// batch's workers) when the test closes it.
#include "cli_test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cwctype>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <windows.h>

namespace clitest {

using testsupport::ReadFile;
using testsupport::Utf8ToWide;
using testsupport::WriteFile;

namespace {

// A hung run is killed after this long.
constexpr DWORD kRunLimitMilliseconds = 60 * 1000;

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : handle_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = other.Release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE Release()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Reset()
    {
        if (handle_) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

std::string Narrow(const std::wstring& wide)
{
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], size, nullptr,
                          nullptr);
    return utf8;
}

std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + " failed: error " + std::to_string(::GetLastError()));
}

// As CommandLineToArgvW and the C runtime split a command line: a word
// with blanks or quotes goes in quotes, a quote inside gets a backslash,
// and backslashes are doubled where a quote follows them.
std::wstring Quoted(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring quoted = L"\"";
    for (auto it = word.begin();; ++it) {
        std::size_t backslashes = 0;
        for (; it != word.end() && *it == L'\\'; ++it) ++backslashes;
        if (it == word.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        quoted.push_back(*it);
    }
    return quoted + L"\"";
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The name of NAME=VALUE, in capitals: Windows names ignore case. The
// drives' working folders ("=C:=C:\x") start with their '='.
std::wstring NameOf(const std::wstring& entry) { return Upper(entry.substr(0, entry.find(L'=', 1))); }

// The tests' own environment with `setup`'s entries put in and its removed
// names taken out, sorted as Windows keeps it.
std::wstring EnvironmentBlock(const RunSetup& setup)
{
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) entries.emplace_back(entry);
        ::FreeEnvironmentStringsW(block);
    }
    const auto drop = [&entries](const std::wstring& name) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&name](const std::wstring& entry) { return NameOf(entry) == name; }),
                      entries.end());
    };
    for (const std::string& name : setup.removedVariables) drop(Upper(Utf8ToWide(name)));
    for (const std::string& own : setup.environment) {
        const std::wstring entry = Utf8ToWide(own);
        drop(NameOf(entry));
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) { return NameOf(a) < NameOf(b); });
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    return block + L'\0';
}

std::wstring ProgramFor(const RunSetup& setup)
{
    std::wstring program = Utf8ToWide(setup.program.empty() ? QIF_VALIDATE_EXE : setup.program);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    return program;
}

SECURITY_ATTRIBUTES Inheritable()
{
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

Handle OpenForChild(const std::string& path, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit = Inheritable();
    Handle file(::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw SystemError("opening " + path);
    return file;
}

struct Child {
    Handle process;
    Handle job;
};

// Starts the program of `setup` with `arguments`, its standard output and
// error on these handles (inheritable), suspended until it is in a job
// that kills it and everything it starts when the job's handle closes.
Child Start(const std::vector<std::string>& arguments, const RunSetup& setup, HANDLE out, HANDLE err)
{
    if (!setup.wrapper.empty())
        throw std::logic_error("a wrapper needs a POSIX shell; Windows starts the program itself");
    const std::wstring program = ProgramFor(setup);
    std::wstring commandLine = Quoted(program);
    for (const std::string& argument : arguments) commandLine += L" " + Quoted(Utf8ToWide(argument));
    std::wstring environment = EnvironmentBlock(setup);
    const std::wstring folder = Utf8ToWide(setup.workingDirectory);

    SECURITY_ATTRIBUTES inherit = Inheritable();
    const Handle in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in) throw SystemError("opening NUL");

    Child child;
    child.job = Handle(::CreateJobObjectW(nullptr, nullptr));
    if (!child.job) throw SystemError("CreateJobObjectW");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(child.job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        throw SystemError("SetInformationJobObject");

    // Only these three handles reach the child, not every inheritable
    // handle of the test program (another run's pipe, say).
    HANDLE inherited[] = {in.Get(), out, err};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
        throw SystemError("InitializeProcThreadAttributeList");
    const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                    sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in.Get();
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = err;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION started{};
    const BOOL created = listed && ::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                                    CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                                                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                                    &environment[0], folder.empty() ? nullptr : folder.c_str(),
                                                    &startup.StartupInfo, &started);
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    if (!created) {
        ::SetLastError(error);
        throw SystemError("starting " + Narrow(program));
    }
    const Handle thread(started.hThread);
    child.process = Handle(started.hProcess);
    if (!::AssignProcessToJobObject(child.job.Get(), child.process.Get())) {
        ::TerminateProcess(child.process.Get(), kKilledStatus);
        throw SystemError("AssignProcessToJobObject");
    }
    ::ResumeThread(thread.Get());
    return child;
}

// Waits up to `milliseconds` for the end, then kills the job; the exit code.
int WaitForExit(const Child& child, DWORD milliseconds)
{
    if (::WaitForSingleObject(child.process.Get(), milliseconds) != WAIT_OBJECT_0) {
        ::TerminateJobObject(child.job.Get(), kKilledStatus);
        ::WaitForSingleObject(child.process.Get(), INFINITE);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(child.process.Get(), &code);
    return static_cast<int>(code);
}

// The C runtime's text mode ends qif-validate's lines with CR LF; the
// tests compare them as the POSIX program writes them.
std::string WithoutCarriageReturns(std::string text)
{
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
    return text;
}

std::string ReadAll(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

}  // namespace

ProcessResult RunQifValidate(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    const testsupport::TempDir capture;
    const std::string outFile = setup.stdoutFile.empty() ? capture / "stdout" : setup.stdoutFile;
    const std::string errFile = capture / "stderr";
    ProcessResult result;
    Handle out;
    Handle pipeRead;
    if (setup.stdoutPipe) {
        SECURITY_ATTRIBUTES inherit = Inheritable();
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw SystemError("CreatePipe");
        pipeRead = Handle(readEnd);
        out = Handle(writeEnd);
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    } else {
        out = OpenForChild(outFile, setup.stdoutFile.empty() ? CREATE_ALWAYS : OPEN_EXISTING);
    }
    Handle err = OpenForChild(errFile, CREATE_ALWAYS);
    Child child = Start(arguments, setup, out.Get(), err.Get());
    out.Reset();
    err.Reset();
    if (setup.stdoutPipe) {
        // Read while the program runs: a report larger than the pipe's
        // buffer must not block it. The read ends when the last holder of
        // the write end has gone, so another thread ends the run at its
        // limit, and whatever the run left holding the pipe once it ended.
        std::thread watchdog([&child] {
            WaitForExit(child, kRunLimitMilliseconds);
            ::TerminateJobObject(child.job.Get(), kKilledStatus);
        });
        result.out = ReadAll(pipeRead.Get());
        watchdog.join();
    }
    result.status = WaitForExit(child, kRunLimitMilliseconds);
    // Closing the job ends what the run left behind.
    child.job.Reset();
    if (!setup.stdoutPipe) result.out = ReadFile(outFile);
    result.out = WithoutCarriageReturns(result.out);
    result.err = WithoutCarriageReturns(ReadFile(errFile));
    return result;
}

BackgroundRun::BackgroundRun(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    const std::string outFile = setup.stdoutFile.empty() ? capture_ / "stdout" : setup.stdoutFile;
    const Handle out = OpenForChild(outFile, setup.stdoutFile.empty() ? CREATE_ALWAYS : OPEN_EXISTING);
    const Handle err = OpenForChild(capture_ / "stderr", CREATE_ALWAYS);
    Child child = Start(arguments, setup, out.Get(), err.Get());
    process_ = child.process.Release();
    job_ = child.job.Release();
}

BackgroundRun::~BackgroundRun()
{
    if (!process_) return;
    ::TerminateJobObject(job_, kKilledStatus);
    ::WaitForSingleObject(process_, INFINITE);
    ::CloseHandle(process_);
    ::CloseHandle(job_);
}

void BackgroundRun::Signal(int signal) const
{
    if (signal != SIGKILL) throw std::logic_error("Windows has no signal " + std::to_string(signal) + " to send");
    if (job_) ::TerminateJobObject(job_, kKilledStatus);
}

ProcessResult BackgroundRun::Wait()
{
    ProcessResult result;
    if (!process_) return result;
    Child child;
    child.process = Handle(process_);
    child.job = Handle(job_);
    process_ = nullptr;
    job_ = nullptr;
    result.status = WaitForExit(child, kRunLimitMilliseconds);
    child.job.Reset();
    if (testsupport::PathExists(capture_ / "stdout"))
        result.out = WithoutCarriageReturns(ReadFile(capture_ / "stdout"));
    result.err = WithoutCarriageReturns(ReadFile(capture_ / "stderr"));
    return result;
}

Workbench::Workbench(const std::string& toolOutput) : qifDir_(temp_ / "qif dir"), toolsDir_(temp_ / "tools")
{
    if (::mkdir(qifDir_.c_str(), 0755) != 0) throw std::runtime_error("cannot create " + qifDir_);
    testsupport::LinkSchemaSet(qifDir_);
    // The copies are read-only like the shared set; tests take files away.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::u8path(qifDir_)))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    ::mkdir((qifDir_ + "/QIFCheck").c_str(), 0755);
    // Never applied: the fake tool ignores its stylesheet.
    WriteFile(qifDir_ + "/QIFCheck/Check.xsl",
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n");
    ::mkdir(toolsDir_.c_str(), 0755);
    ::mkdir((toolsDir_ + "/bin").c_str(), 0755);
    testsupport::InstallFakeTool(toolsDir_ + "/bin/xsltproc.exe");
    // The shell scripts' FakeToolStart().
    SetToolFile("skip-check", "");
    SetToolOutput(toolOutput);
}

void Workbench::SetToolOutput(const std::string& output) { SetToolFile("output", output); }

void Workbench::SetToolFile(const std::string& name, const std::string& content) const
{
    WriteFile(ToolFile(name), content);
}

std::string Workbench::ToolFile(const std::string& name) const { return toolsDir_ + "/bin/" + name; }

bool Workbench::ToolRan() const { return testsupport::PathExists(ToolFile("runs")); }

std::vector<std::string> Workbench::ToolArguments() const
{
    // The program's own name comes first; the script's "$@" does not hold it.
    std::vector<std::string> arguments = Lines(ReadFile(ToolFile("argv")));
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
}

}  // namespace clitest
