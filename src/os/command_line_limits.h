// How much a single argument of a child process may hold, for lists that
// the library builds from a document (the rule-check tool's list of
// linked documents): past it the tool would not start at all.
#ifndef ORVEL_OS_COMMAND_LINE_LIMITS_H
#define ORVEL_OS_COMMAND_LINE_LIMITS_H

#include <cstddef>

namespace QIFValidation::os {

#if defined(_WIN32)
// The whole command line holds 32,767 UTF-16 units; the tool's, the
// stylesheet's and the document's paths need the rest.
inline constexpr std::size_t kMaxListArgumentBytes = 16 * 1024;
#else
// Linux takes at most 128 KiB in one argument (MAX_ARG_STRLEN); a little
// stays free.
inline constexpr std::size_t kMaxListArgumentBytes = 120 * 1024;
#endif

}  // namespace QIFValidation::os

#endif
