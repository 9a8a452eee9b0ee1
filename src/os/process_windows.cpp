#include "os/process.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <string>
#include <cwchar>
#include <optional>
#include <utility>

#include "os/windows_api.h"

#include "os/sandbox.h"
#include "os/tool_start_lock.h"
#include "os/wide_path.h"

#include "os/child_output.h"
#include "os/inherited_handles.h"
#include "os/unique_handle.h"

namespace QIFValidation::os {
namespace {

// The ANSI code page a tool without a UTF-8 manifest runs in: the
// system's, which is not the host's own when the host has a UTF-8
// active-code-page manifest of its own.
UINT SystemCodePage()
{
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", L"ACP",
                       RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS) {
        const unsigned long codePage = std::wcstoul(value, nullptr, 10);
        if (codePage > 0 && codePage <= 65535) return static_cast<UINT>(codePage);
    }
    return ::GetACP();
}

// Windows honours a manifest's active code page from Windows 10 1903
// (build 18362) on; earlier ones run the tool in the system's. A system
// that reports an older version but runs this process in UTF-8 while its
// own code page is another (Wine 8, which reports Windows 7) honours it
// too: this process has such a manifest itself.
bool HonoursActiveCodePage()
{
    if (::GetACP() == CP_UTF8 && SystemCodePage() != CP_UTF8) return true;
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    const auto getVersion =
        reinterpret_cast<GetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!getVersion || getVersion(&version) != 0) return false;
    return version.dwMajorVersion > 10 || (version.dwMajorVersion == 10 && version.dwBuildNumber >= 18362);
}

// True when the program's own manifest (its RT_MANIFEST resource 1) sets
// the UTF-8 active code page: its argv is then UTF-8 whatever the
// system's code page.
bool ManifestSaysUtf8(const std::wstring& program)
{
    const HMODULE module =
        ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return false;
    std::string manifest;
    if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
        const HGLOBAL loaded = ::LoadResource(module, found);
        const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
        if (bytes) manifest.assign(static_cast<const char*>(bytes), ::SizeofResource(module, found));
    }
    ::FreeLibrary(module);
    const std::size_t element = manifest.find("<activeCodePage");
    if (element == std::string::npos) return false;
    const std::size_t open = manifest.find('>', element);
    const std::size_t close = open == std::string::npos ? open : manifest.find('<', open);
    if (close == std::string::npos) return false;
    std::string value = manifest.substr(open + 1, close - open - 1);
    value.erase(0, value.find_first_not_of(" \t\r\n"));
    value.erase(value.find_last_not_of(" \t\r\n") + 1);
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return value == "UTF-8";
}

// The code page the tool's C runtime reads its command line in.
UINT ToolCodePage(const std::wstring& program)
{
    if (ManifestSaysUtf8(program) && HonoursActiveCodePage()) return CP_UTF8;
    return SystemCodePage();
}

// True when a tool with a narrow main() gets `argument` back as it is. Such
// a tool's C runtime makes its argv from the command line in the ANSI code
// page, and Windows maps what the code page lacks to a look-alike
// ("ＡＢ" to "AB", another file's name) or to '?'. The conversion must
// need neither, and give the same text back.
bool SurvivesCodePage(const std::wstring& argument, UINT codePage)
{
    if (argument.empty() || codePage == CP_UTF8) return true;
    if (argument.size() > static_cast<std::size_t>(INT_MAX / 4)) return false;
    const int length = static_cast<int>(argument.size());
    BOOL usedDefault = FALSE;
    const int narrowLength = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, argument.data(), length,
                                                   nullptr, 0, nullptr, &usedDefault);
    if (narrowLength <= 0 || usedDefault) return false;
    std::string narrow(static_cast<std::size_t>(narrowLength), '\0');
    if (::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, argument.data(), length, &narrow[0], narrowLength,
                              nullptr, &usedDefault) != narrowLength ||
        usedDefault)
        return false;
    const int backLength =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow.data(), narrowLength, nullptr, 0);
    if (backLength != length) return false;
    std::wstring back(static_cast<std::size_t>(backLength), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow.data(), narrowLength, &back[0], backLength);
    return back == argument;
}

// The form of an argument that the tool reads as the same file: the
// argument itself (always, for a tool that runs in UTF-8), else its short
// 8.3 name (plain ASCII where the volume
// makes short names). Nothing when neither survives the tool's code page
// (a volume without short names, or an argument that names no file): the
// tool is then not started, rather than let it read another file or none.
std::optional<std::wstring> ToolArgument(const std::wstring& argument, UINT codePage)
{
    if (SurvivesCodePage(argument, codePage)) return argument;
    const DWORD needed = ::GetShortPathNameW(argument.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring shortName(needed, L'\0');
    const DWORD length = ::GetShortPathNameW(argument.c_str(), &shortName[0], needed);
    if (length == 0 || length >= needed) return std::nullopt;
    shortName.resize(length);
    if (!SurvivesCodePage(shortName, codePage)) return std::nullopt;
    return shortName;
}

// Appends one argument so that the Microsoft C runtime's argv parser (which
// xsltproc.exe uses) gives it back unchanged: blanks and tabs are protected
// by quotes, a quote is escaped with a backslash, and backslashes are
// doubled only where they stand before a quote.
void AppendArgument(std::wstring& commandLine, const std::wstring& argument)
{
    commandLine += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            // The closing quote follows: every backslash before it doubled.
            commandLine.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            commandLine.append(backslashes * 2 + 1, L'\\');
        } else {
            commandLine.append(backslashes, L'\\');
        }
        commandLine += *it;
    }
    commandLine += L'"';
}

using child::Clock;
using child::Collected;
using child::Ended;

// The exit code of a tool (and of whatever it started) that we end.
constexpr UINT kKilledExitCode = 1;

// Exit codes of the NTSTATUS error class (0xC0000000 and up: an access
// violation, a stack overflow, a fast-fail abort) are how a Windows
// program dies of a fault, the counterpart of a POSIX signal.
constexpr DWORD kErrorStatusClass = 0xC0000000;

// Milliseconds for a wait until `deadline`, rounded up; never INFINITE.
DWORD MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INFINITE - 1));
}

// The output pipe. A named pipe rather than CreatePipe, because only a
// handle opened for overlapped I/O can be read with a time limit; the
// child's end is an ordinary synchronous handle, as programs expect their
// standard output to be. One instance, local clients only, the creator's
// default security, and a name no other pipe has: a stranger cannot take
// our end, and our CreateFileW fails if anyone else connected first.
bool MakeOutputPipe(UniqueHandle& readEnd, UniqueHandle& writeEnd)
{
    static std::atomic<unsigned long> serial{0};
    const std::wstring name = L"\\\\.\\pipe\\orvel-qif-rulecheck-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++serial) + L"-" + std::to_wstring(::GetTickCount64());
    readEnd.reset(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0, nullptr));
    if (!readEnd) return false;
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    writeEnd.reset(::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inheritable,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writeEnd) return false;
    // Our client end is connected already, which ConnectNamedPipe confirms
    // with ERROR_PIPE_CONNECTED. Anything else (it would have to wait for
    // a client) means the pipe is not the one we made.
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    OVERLAPPED connect{};
    connect.hEvent = event.get();
    if (::ConnectNamedPipe(readEnd.get(), &connect)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return true;
    if (error == ERROR_IO_PENDING) {
        DWORD ignored = 0;
        ::CancelIoEx(readEnd.get(), &connect);
        ::GetOverlappedResult(readEnd.get(), &connect, &ignored, TRUE);
    }
    return false;
}

// A job that holds the tool and everything it starts. The job is killed
// when its last handle closes: ours, which the tool does not inherit, so the
// tool dies with the host however the host ends. A tool that crashes ends
// at once instead of waiting in an error dialog that no one sees.
UniqueHandle MakeJob()
{
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

// The tool in its job. Going out of scope on any way out, an exception
// included, ends the job and waits until the tool has gone.
class ToolJob {
public:
    ToolJob(UniqueHandle job, UniqueHandle process) noexcept : job_(std::move(job)), process_(std::move(process))
    {}
    ~ToolJob()
    {
        if (process_) KillAndWait();
    }
    ToolJob(const ToolJob&) = delete;
    ToolJob& operator=(const ToolJob&) = delete;

    // Waits for the tool's own end; false at the deadline.
    bool WaitForEnd(Clock::time_point deadline) noexcept
    {
        return ::WaitForSingleObject(process_.get(), MillisecondsUntil(deadline)) == WAIT_OBJECT_0;
    }

    // Ends whatever is left in the job, waits for the tool, and returns its
    // exit code.
    std::optional<DWORD> KillAndWait() noexcept
    {
        ::TerminateJobObject(job_.get(), kKilledExitCode);
        ::WaitForSingleObject(process_.get(), INFINITE);
        DWORD code = 0;
        const bool known = ::GetExitCodeProcess(process_.get(), &code) != 0;
        process_.reset();
        if (!known) return std::nullopt;
        return code;
    }

private:
    UniqueHandle job_;
    UniqueHandle process_;
};

// Overlapped reads, each awaited until the deadline. A read that is still
// pending at the deadline is cancelled and its end awaited before the
// buffer goes out of scope.
Collected CollectOutput(HANDLE pipe, Clock::time_point deadline, child::OutputCollector& output)
{
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return Collected::Complete;  // as a read error: nothing can be read
    char buffer[65536];
    for (;;) {
        OVERLAPPED request{};
        request.hEvent = event.get();
        DWORD count = 0;
        if (!::ReadFile(pipe, buffer, static_cast<DWORD>(sizeof buffer), nullptr, &request)) {
            const DWORD error = ::GetLastError();
            // ERROR_BROKEN_PIPE: every write end has closed, the end of the
            // output. Any other error ends it too.
            if (error != ERROR_IO_PENDING) return Collected::Complete;
            if (::WaitForSingleObject(event.get(), MillisecondsUntil(deadline)) != WAIT_OBJECT_0) {
                ::CancelIoEx(pipe, &request);
                ::GetOverlappedResult(pipe, &request, &count, TRUE);
                return Collected::TimedOut;
            }
        }
        if (!::GetOverlappedResult(pipe, &request, &count, FALSE)) return Collected::Complete;
        // A zero-byte read is a zero-byte write of the child, not the end.
        const Collected added = output.Add(buffer, count);
        if (added != Collected::Complete) return added;
    }
}

}  // namespace

ChildResult RunCollectingStdout(const std::string& program, const std::vector<std::string>& arguments,
                                const ChildLimits& limits)
{
    const Clock::time_point deadline = child::DeadlineAfter(limits.timeout);

    // The program itself is named in UTF-16 (lpApplicationName): only its
    // arguments pass through the tool's code page.
    const std::optional<std::wstring> application = WidenUtf8(program);
    // A quote cannot stand in a Windows file name, and argv[0] has no escape.
    if (!application || application->empty() || application->find(L'"') != std::wstring::npos)
        return Ended(ChildEnd::NotStarted);
    std::wstring commandLine = L"\"" + *application + L"\"";
    const UINT codePage = ToolCodePage(*application);
    for (const std::string& argument : arguments) {
        const std::optional<std::wstring> wide = WidenUtf8(argument);
        if (!wide) return Ended(ChildEnd::NotStarted);
        const std::optional<std::wstring> forTool = ToolArgument(*wide, codePage);
        if (!forTool) return Ended(ChildEnd::NotStarted);
        AppendArgument(commandLine, *forTool);
    }

    UniqueHandle readEnd;
    UniqueHandle writeEnd;
    if (!MakeOutputPipe(readEnd, writeEnd)) return Ended(ChildEnd::NotStarted);
    UniqueHandle job = MakeJob();
    if (!job) return Ended(ChildEnd::NotStarted);

    UniqueHandle input = InheritableCopy(::GetStdHandle(STD_INPUT_HANDLE));
    UniqueHandle error = InheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));

    // bInheritHandles would otherwise hand the child every inheritable
    // handle of the host; the list restricts it to these.
    std::vector<HANDLE> inherited{writeEnd.get()};
    if (input) inherited.push_back(input.get());
    if (error) inherited.push_back(error.get());
    const InheritedHandles attributes(std::move(inherited));
    if (!attributes.get()) return Ended(ChildEnd::NotStarted);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = error.get();
    startup.lpAttributeList = attributes.get();

    PROCESS_INFORMATION started{};
    // Whoever ends this process from another thread waits until the tool
    // is in its job (tool_start_lock.h).
    std::optional<ToolStartHeld> held(std::in_place);
    // The application name is given, so nothing is searched for and the
    // command line is only the child's argv. Suspended until it is in the
    // job, so that nothing it starts can escape the job; no console window
    // of its own. A confined child gets the sandbox's restricted token.
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;
    const BOOL created =
        limits.sandbox ? ::CreateProcessAsUserW(static_cast<HANDLE>(limits.sandbox->Token()), application->c_str(),
                                                &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                                &startup.StartupInfo, &started)
                       : ::CreateProcessW(application->c_str(), &commandLine[0], nullptr, nullptr, TRUE, flags,
                                          nullptr, nullptr, &startup.StartupInfo, &started);
    if (!created) return Ended(ChildEnd::NotStarted);
    UniqueHandle thread(started.hThread);
    UniqueHandle process(started.hProcess);
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        // Without the job nothing would bound it: it does not run.
        ::TerminateProcess(process.get(), kKilledExitCode);
        ::WaitForSingleObject(process.get(), INFINITE);
        return Ended(ChildEnd::NotStarted);
    }
    ToolJob tool(std::move(job), std::move(process));
    held.reset();
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        tool.KillAndWait();
        return Ended(ChildEnd::NotStarted);
    }
    thread.reset();
    // Our copy of the write end must go, or the reads below never see the
    // end of the output.
    writeEnd.reset();
    input.reset();
    error.reset();

    child::OutputCollector output(limits);
    switch (CollectOutput(readEnd.get(), deadline, output)) {
    case Collected::Complete: break;
    case Collected::TimedOut: tool.KillAndWait(); return Ended(ChildEnd::TimedOut);
    case Collected::TooLarge: tool.KillAndWait(); return Ended(ChildEnd::OutputTooLarge);
    case Collected::SpillFailed: tool.KillAndWait(); return child::SpillFailedWith(output.SpillError());
    }
    readEnd.reset();

    // The output is closed, but the tool may still be running.
    if (!tool.WaitForEnd(deadline)) {
        tool.KillAndWait();
        return Ended(ChildEnd::TimedOut);
    }
    const std::optional<DWORD> code = tool.KillAndWait();
    ChildResult result;
    output.MoveInto(result);
    if (result.end == ChildEnd::SpillFailed) return result;
    if (code && (*code & kErrorStatusClass) == kErrorStatusClass) {
        result.end = ChildEnd::Signalled;
        result.signal = static_cast<int>(*code);
    } else {
        result.end = ChildEnd::Exited;
        result.exitCode = code ? static_cast<int>(*code) : -1;
    }
    return result;
}

unsigned long CurrentProcessId() { return ::GetCurrentProcessId(); }

}  // namespace QIFValidation::os
