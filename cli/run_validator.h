// One validation through the library's public class, as a host runs it.
#ifndef QIF_VALIDATE_RUN_VALIDATOR_H
#define QIF_VALIDATE_RUN_VALIDATOR_H

#include <optional>
#include <string>
#include <vector>

#include "check_options.h"

#include "command_line.h"

namespace qifvalidate {

// Constructs the validator with the four paths and runs it once. True when
// the report was written. The library catches its own exceptions; should
// one pass all the same, it ends this run without a report (its message in
// `failure`), never the program.
// `settings` (vetted by VetCheckSettings) go to the library as typed
// rule-check settings.
bool RunValidator(const std::string& inputFile, const std::string& reportFile, const std::string& toolsDir,
                  const std::string& qifDir, const std::vector<CheckSetting>& settings, std::string& failure);

// --linked-documents and --linked-root, handed to the library through the
// variables it reads (ORVEL_QIF_LINKED_DOCUMENTS, ORVEL_QIF_LINKED_ROOT);
// without the option both stay as the caller set them. A problem when the
// root is not a folder.
std::optional<std::string> ApplyLinkedDocumentOptions(const RunOptions& options);

}  // namespace qifvalidate

#endif
