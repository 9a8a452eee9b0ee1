// Runs one program and collects what it prints on standard output.
#ifndef ORVEL_RULECHECK_EXECUTE_COMMAND_H
#define ORVEL_RULECHECK_EXECUTE_COMMAND_H

#include <string>
#include <vector>

namespace QIFValidation {

// Starts `program` directly (no shell) with `arguments` and returns its whole
// standard output, byte for byte. Standard error, working directory and
// environment are the host's; the exit status is not judged.
//
// When the program cannot be started, writes "popen() failed!" to standard
// output, with no line ending, and returns an empty string: the caller goes
// on as if the program had printed nothing. (The message keeps the wording
// that hosts already look for.)
std::string ExecuteCommand(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace QIFValidation

#endif
