// Starting a child program and collecting its standard output.
//
// The program is started directly, with an argument vector, never through a
// command shell: no argument is split, unquoted or expanded on the way, so
// file names with blanks, quotes or shell syntax in them reach the program
// as they are.
#ifndef ORVEL_OS_PROCESS_H
#define ORVEL_OS_PROCESS_H

#include <optional>
#include <string>
#include <vector>

namespace QIFValidation::os {

// Runs `program` (a path to the executable file itself; no search along
// PATH) with `arguments` as its argv[1..], waits until it has closed its
// standard output and has ended, and returns every byte it wrote there.
//
// The child gets the caller's standard input and standard error, working
// directory and environment; it inherits no other descriptor or handle of
// the caller. Its exit status is not looked at: a program that fails still
// yields whatever it printed.
//
// Returns no value when the program could not be started at all (missing or
// not executable, or the system refused to create the pipe or the process).
// A read error after a successful start ends the collection; what arrived
// until then is returned.
//
// Blocks the calling thread; there is no time-out. An allocation failure
// while the output grows leaves as std::bad_alloc after the pipe has been
// closed and the child has been waited for.
std::optional<std::string> RunCollectingStdout(const std::string& program,
                                               const std::vector<std::string>& arguments);

}  // namespace QIFValidation::os

#endif
