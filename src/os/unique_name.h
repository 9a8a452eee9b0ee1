// Names for files that this process creates next to others' files: distinct
// from the names another run or another thread picks at the same moment.
// Not unpredictable: they are for files created exclusively, never
// followed through a link.
#ifndef ORVEL_OS_UNIQUE_NAME_H
#define ORVEL_OS_UNIQUE_NAME_H

#include <string>

namespace QIFValidation::os {

// How often a name is tried before giving up: only someone who fills the
// folder on purpose ever makes a second try necessary.
inline constexpr int kUniqueNameAttempts = 100;

// Ten letters and digits: splitmix64 over the process id, the clock and a
// counter shared by every thread.
std::string UniqueNamePart();

// A report's temporary sibling: ".qif-report.tmp-" and the process id, a
// counter and the clock. Short whatever the report's own name is, so that a
// name near the file system's limit still gets a temporary sibling.
std::string TemporaryReportName();

}  // namespace QIFValidation::os

#endif
