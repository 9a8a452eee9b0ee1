// Report names below the report folder that no two inputs share.
#ifndef QIF_VALIDATE_BATCH_REPORT_NAMES_H
#define QIF_VALIDATE_BATCH_REPORT_NAMES_H

#include <string>
#include <vector>

namespace qifvalidate {

// `wanted` are relative paths ending in ".xml". The first input that wants
// a name gets it; a later one gets "~2", "~3", ... before the ".xml"
// ("part.qif.xml", "part.qif~2.xml"). Names are compared ignoring ASCII
// case, so that the reports stay apart on a file system that ignores case
// too.
std::vector<std::string> UniqueReportNames(const std::vector<std::string>& wanted);

}  // namespace qifvalidate

#endif
