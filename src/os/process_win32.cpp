#include "os/process.h"

#include <climits>
#include <utility>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace QIFValidation::os {
namespace {

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const noexcept { return handle_; }
    explicit operator bool() const noexcept
    {
        return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
    }
    HANDLE release() noexcept
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr) noexcept
    {
        if (*this) ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// A running child together with the read end of its output pipe. Going out
// of scope closes the pipe first and only then waits: a child still writing
// into a full pipe would otherwise never end, and the wait never return.
class RunningChild {
public:
    RunningChild(UniqueHandle process, UniqueHandle output) noexcept
        : process_(std::move(process)), output_(std::move(output))
    {
    }
    ~RunningChild()
    {
        output_.reset();
        ::WaitForSingleObject(process_.get(), INFINITE);
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    HANDLE output() const noexcept { return output_.get(); }

private:
    UniqueHandle process_;
    UniqueHandle output_;
};

class AttributeList {
public:
    // One attribute: the list of handles the child may inherit.
    AttributeList()
    {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        if (size == 0) return;
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (::InitializeProcThreadAttributeList(list, 1, 0, &size)) list_ = list;
    }
    ~AttributeList()
    {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST get() const noexcept { return list_; }

private:
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Paths arrive as UTF-8. No value for text that is not UTF-8: guessing a
// file name from broken bytes could name a different file.
std::optional<std::wstring> Widen(const std::string& utf8)
{
    if (utf8.empty()) return std::wstring();
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const int length = static_cast<int>(utf8.size());
    const int wideLength =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wideLength <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &wide[0],
                              wideLength) != wideLength)
        return std::nullopt;
    return wide;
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

// An inheritable duplicate of one of the host's standard handles, or none
// when the host has none (a GUI host without a console).
UniqueHandle InheritableCopy(DWORD which)
{
    HANDLE original = ::GetStdHandle(which);
    if (original == nullptr || original == INVALID_HANDLE_VALUE) return UniqueHandle();
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return UniqueHandle();
    return UniqueHandle(copy);
}

}  // namespace

std::optional<std::string> RunCollectingStdout(const std::string& program,
                                               const std::vector<std::string>& arguments)
{
    const std::optional<std::wstring> application = Widen(program);
    // A quote cannot stand in a Windows file name, and argv[0] has no escape.
    if (!application || application->empty() || application->find(L'"') != std::wstring::npos)
        return std::nullopt;
    std::wstring commandLine = L"\"" + *application + L"\"";
    for (const std::string& argument : arguments) {
        const std::optional<std::wstring> wide = Widen(argument);
        if (!wide) return std::nullopt;
        AppendArgument(commandLine, *wide);
    }

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    HANDLE readHandle = nullptr;
    HANDLE writeHandle = nullptr;
    if (!::CreatePipe(&readHandle, &writeHandle, &inheritable, 0)) return std::nullopt;
    UniqueHandle readEnd(readHandle);
    UniqueHandle writeEnd(writeHandle);
    if (!::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) return std::nullopt;

    UniqueHandle input = InheritableCopy(STD_INPUT_HANDLE);
    UniqueHandle error = InheritableCopy(STD_ERROR_HANDLE);

    // bInheritHandles would otherwise hand the child every inheritable
    // handle of the host; the list restricts it to these.
    std::vector<HANDLE> inherited{writeEnd.get()};
    if (input) inherited.push_back(input.get());
    if (error) inherited.push_back(error.get());
    AttributeList attributes;
    if (!attributes.get() ||
        !::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                     inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                     nullptr))
        return std::nullopt;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = error.get();
    startup.lpAttributeList = attributes.get();

    PROCESS_INFORMATION started{};
    // The application name is given, so nothing is searched for and the
    // command line is only the child's argv.
    if (!::CreateProcessW(application->c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                          &started))
        return std::nullopt;
    UniqueHandle thread(started.hThread);
    RunningChild child(UniqueHandle(started.hProcess), std::move(readEnd));
    thread.reset();
    // Our copy of the write end must go, or the read below never sees the
    // end of the output.
    writeEnd.reset();
    input.reset();
    error.reset();

    std::string output;
    char buffer[16384];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(child.output(), buffer, static_cast<DWORD>(sizeof buffer), &count, nullptr)) {
            break;  // ERROR_BROKEN_PIPE is the end of the output; any other error ends it too
        }
        // A zero-byte read is a zero-byte write of the child, not the end.
        output.append(buffer, count);
    }
    return output;
}

}  // namespace QIFValidation::os
