// The one line that tells the user when xsltproc cannot be confined on this
// system. --sandbox itself goes into the run's request (run_validator.h).
#ifndef QIF_VALIDATE_SANDBOX_OPTION_H
#define QIF_VALIDATE_SANDBOX_OPTION_H

#include <string>

#include "validator/run.h"

namespace qifvalidate {

// The line for standard error when the system offers no sandbox and the
// request's mode is not "off" (empty otherwise): the rule checks run
// unconfined, or with "require" not at all. Called once per program run,
// so the line appears once however many documents a batch holds.
std::string SandboxNotice(const QIFValidation::RunRequest& request);

}  // namespace qifvalidate

#endif
