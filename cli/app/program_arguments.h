// The program's arguments as UTF-8, and what the terminal is.
//
// POSIX passes argv through byte for byte. Windows hands a narrow main()
// its arguments in the ANSI code page, where characters the page lacks
// become look-alikes or '?' (another file's name, or none): the arguments
// are taken from the UTF-16 command line instead.
#ifndef QIF_VALIDATE_PROGRAM_ARGUMENTS_H
#define QIF_VALIDATE_PROGRAM_ARGUMENTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace qifvalidate {

// argv[1..argc-1], UTF-8 on Windows.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether standard output / standard error is an interactive terminal
// (Windows: a console).
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// While it lives, a terminal on standard output or standard error shows
// the program's UTF-8 text and its progress line's escape sequences. POSIX:
// nothing to do. Windows: a console's output code page is set to UTF-8 and
// its escape sequences turned on, both put back as they were at the end.
class TerminalForUtf8 {
public:
    TerminalForUtf8();
    ~TerminalForUtf8();
    TerminalForUtf8(const TerminalForUtf8&) = delete;
    TerminalForUtf8& operator=(const TerminalForUtf8&) = delete;

private:
    [[maybe_unused]] unsigned codePage_ = 0;        // the console's before, when changed
    [[maybe_unused]] unsigned long modes_[2] = {};  // standard output's and error's console modes before
    [[maybe_unused]] bool modeChanged_[2] = {};
};

// The columns a progress line may fill on standard error's terminal (one
// less than its width, so that the cursor never wraps); 79 when unknown.
std::size_t TerminalWidth();

}  // namespace qifvalidate

#endif
