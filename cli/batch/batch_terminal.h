// The lines a batch prints on standard error: one block per document as
// it finishes, a progress line while it works (on a terminal), and the
// closing table.
#ifndef QIF_VALIDATE_BATCH_TERMINAL_H
#define QIF_VALIDATE_BATCH_TERMINAL_H

#include <cstddef>
#include <string>

#include "batch_results.h"

namespace qifvalidate {

// The document's error lines (as a single run prints them with --quiet),
// the lines its run printed on standard error, each after "INPUT: ", then
// one closing line:
//   INPUT: valid; report REPORT
//   INPUT: valid against the QIF schema; N rule-check findings; report REPORT
//   INPUT: fails to validate: N schema errors, N fatal errors[; N rule-check findings]; report REPORT
//   INPUT: failed to run: REASON
// `quiet` prints nothing for a valid document. Control characters (from a
// file name, or a message) arrive as '?'.
std::string FileBlock(const FileResult& file, bool quiet);

// Also read by the tests.
struct Progress {
    std::size_t done = 0;
    std::size_t total = 0;
    std::size_t problems = 0;  // documents done that are not valid, or failed
    double seconds = 0;
    std::string current;  // a document being validated; "" for none
    std::size_t othersRunning = 0;
};

// "[12/58] 3 with problems, 4.2 s: Results/part.QIF (+5 more)", cut to
// `width` columns (counting bytes that start a UTF-8 character).
std::string ProgressLine(const Progress& progress, std::size_t width);

// The closing table and one line naming the report folder and the time:
//   files  valid  valid with findings  fails to validate  failed to run
//      58     31             20                   5              2
std::string ClosingTable(const RunResults& results, const std::string& reportDir);

}  // namespace qifvalidate

#endif
