// What one run of the rule-check tool printed: in memory when it is small
// (up to os::kOutputHeldInMemoryBytes), else in a spill file, so that a
// huge model's output never has to fit in memory at once.
#ifndef ORVEL_RULECHECK_TOOL_OUTPUT_H
#define ORVEL_RULECHECK_TOOL_OUTPUT_H

#include <string>
#include <utility>

#include "os/spill_file.h"

namespace QIFValidation {

struct ToolOutput {
    ToolOutput() = default;
    // Output held in memory; also the library's own stand-ins and tests' text.
    ToolOutput(std::string bytes) : text(std::move(bytes)) {}  // NOLINT(google-explicit-constructor)
    ToolOutput(std::string bytes, os::SpillFile spilled) : text(std::move(bytes)), file(std::move(spilled)) {}

    bool empty() const { return text.empty() && !file; }

    std::string text;
    // When there is one, it holds every byte from its current place on,
    // and `text` is empty.
    os::SpillFile file;
};

}  // namespace QIFValidation

#endif
