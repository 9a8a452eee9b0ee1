#include "program_arguments.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qifvalidate {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

TerminalForUtf8::TerminalForUtf8() = default;

TerminalForUtf8::~TerminalForUtf8() = default;

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

std::size_t TerminalWidth()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1;
    return 79;
}

}  // namespace qifvalidate
