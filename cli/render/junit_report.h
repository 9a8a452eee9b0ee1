// The results as JUnit XML, the test report format CI systems read.
//
// One test suite, one test case per document (named by its path). A
// document with schema errors, fatal errors or rule-check findings has one
// failure: its message is the first of them in the FILE:LINE form, its
// text all of them, one per line. A document that could not be validated
// has an error instead. Schema warnings go to the case's system-out with
// the report's path; they fail nothing, as in the exit status.
#ifndef QIF_VALIDATE_JUNIT_REPORT_H
#define QIF_VALIDATE_JUNIT_REPORT_H

#include <cstddef>
#include <string>

#include "batch_results.h"

namespace qifvalidate {

// The most problem lines in one failure's text. CI pages show the text to
// a person, who needs the first ones and the count; the report keeps all.
inline constexpr std::size_t kMaxJUnitLinesPerCase = 1000;

std::string JUnitXml(const RunResults& results);

}  // namespace qifvalidate

#endif
