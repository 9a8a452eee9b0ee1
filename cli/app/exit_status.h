// The exit statuses of qif-validate. Scripts and CI jobs branch on them, so
// they never change meaning.
#ifndef QIF_VALIDATE_EXIT_STATUS_H
#define QIF_VALIDATE_EXIT_STATUS_H

namespace qifvalidate {

// The report was written and shows no schema error, no fatal error and no
// rule-check finding. Schema warnings alone do not fail a document.
inline constexpr int kExitClean = 0;
// The report was written and shows errors or findings.
inline constexpr int kExitProblems = 1;
// No report: bad usage, a missing or unreadable file, or a failed run.
inline constexpr int kExitNoReport = 2;

}  // namespace qifvalidate

#endif
