// --sandbox, and the one line that tells the user when xsltproc cannot be
// confined on this system.
#ifndef QIF_VALIDATE_SANDBOX_OPTION_H
#define QIF_VALIDATE_SANDBOX_OPTION_H

#include <optional>
#include <string>

#include "command_line.h"

namespace qifvalidate {

inline constexpr const char* kSandboxVariable = "ORVEL_QIF_SANDBOX";

// Hands --sandbox to the library (ORVEL_QIF_SANDBOX); without the option
// the caller's value stays. Then the line for standard error when the
// system offers no sandbox and the mode is not "off" (empty otherwise):
// the rule checks run unconfined, or with "require" not at all. Called
// once per program run, so the line appears once however many documents
// a batch holds.
std::string ApplySandboxOption(const RunOptions& options);

}  // namespace qifvalidate

#endif
