// Checks made before a validation starts, so that a wrong path gives one
// clear message instead of a failed run deep inside the library.
#ifndef QIF_VALIDATE_PREFLIGHT_H
#define QIF_VALIDATE_PREFLIGHT_H

#include <optional>
#include <string>

namespace qifvalidate {

struct RunPaths {
    std::string inputFile;
    std::string reportFile;
    std::string qifDir;
    std::string toolsDir;
    // A batch's report below its report folder: a link at the report's
    // name is replaced by the report rather than followed.
    bool reportLinkReplaced = false;
};

// The first problem found, as one line without the program name, or nothing
// when the run may start. Looks at the input, then the report, then the QIF
// resources, then the rule-check tool.
std::optional<std::string> CheckRunPaths(const RunPaths& paths);

}  // namespace qifvalidate

#endif
