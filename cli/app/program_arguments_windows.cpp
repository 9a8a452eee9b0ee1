#include "program_arguments.h"

#include <memory>

#include "os/windows_api.h"
#include <shellapi.h>

#include "os/wide_path.h"

namespace qifvalidate {

namespace {

struct LocalFreer {
    void operator()(LPWSTR* p) const { ::LocalFree(p); }
};

bool IsConsole(DWORD which)
{
    // A console answers GetConsoleMode; NUL, which the C runtime's isatty()
    // takes for a terminal (a character device), does not.
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!wide) {
        // Not expected; the narrow form is all there is then.
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(QIFValidation::os::NarrowToUtf8(wide.get()[i]));
    return arguments;
}

TerminalForUtf8::TerminalForUtf8()
{
    const DWORD which[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    bool console = false;
    for (int i = 0; i < 2; ++i) {
        const HANDLE handle = ::GetStdHandle(which[i]);
        DWORD mode = 0;
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) continue;
        console = true;
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
            ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            modes_[i] = mode;
            modeChanged_[i] = true;
        }
    }
    // The bytes written are UTF-8 whatever the console's code page; a
    // console in another page would show each byte as a character.
    const UINT before = ::GetConsoleOutputCP();
    if (console && before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) codePage_ = before;
}

TerminalForUtf8::~TerminalForUtf8()
{
    const DWORD which[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 2; ++i)
        if (modeChanged_[i]) ::SetConsoleMode(::GetStdHandle(which[i]), modes_[i]);
    if (codePage_ != 0) ::SetConsoleOutputCP(codePage_);
}

bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

std::size_t TerminalWidth()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        if (width > 1) return static_cast<std::size_t>(width - 1);
    }
    return 79;
}

}  // namespace qifvalidate
