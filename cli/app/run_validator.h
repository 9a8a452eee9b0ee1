// One validation through the library's core run: the request built from the
// command line, and the run itself.
#ifndef QIF_VALIDATE_RUN_VALIDATOR_H
#define QIF_VALIDATE_RUN_VALIDATOR_H

#include <optional>
#include <string>
#include "command_line.h"
#include "validator/run.h"

namespace qifvalidate {

// The options of every run: first the library's ORVEL_QIF_* variables, as
// for any host of the library, then --timeout, --linked-documents and
// --linked-root over them, and the rule-check settings of --param,
// --disable, --enable and --max-depth (to be vetted by VetCheckSettings
// before any run). The paths are left empty.
QIFValidation::RunRequest RequestOptions(const RunOptions& options);

// With --linked-documents, a problem when --linked-root is not a folder.
std::optional<std::string> LinkedRootProblem(const RunOptions& options);

// Runs `options` (a request from RequestOptions) on the four paths.
QIFValidation::RunResult RunValidator(QIFValidation::RunRequest options, const std::string& inputFile,
                                      const std::string& reportFile, const std::string& toolsDir,
                                      const std::string& qifDir);

// Compiles (or loads) the schema set that runs of `options` on `qifDir`
// use, and keeps it in this process as their first run would: processes
// forked afterwards inherit it. False when such runs keep no set (the
// cache is off, the set does not compile cleanly, the XML library failed):
// each run then compiles its own, and reports what it finds. Never throws.
bool KeepSchemaSet(const QIFValidation::RunRequest& options, const std::string& qifDir);

// What the library prints for `failure`, as text.
std::string FixedMessages(const QIFValidation::RunFailure& failure);

}  // namespace qifvalidate

#endif
