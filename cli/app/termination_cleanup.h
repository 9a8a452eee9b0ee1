// Temporary files and folders that must not outlive a run ended by a
// signal or a console event: the os layer's (os/termination_cleanup.h),
// named in this program's namespace.
#ifndef QIF_VALIDATE_TERMINATION_CLEANUP_H
#define QIF_VALIDATE_TERMINATION_CLEANUP_H

#include "os/termination_cleanup.h"

namespace qifvalidate {

using QIFValidation::os::IgnoreFileSizeSignal;
using QIFValidation::os::InstallTerminationCleanup;
using QIFValidation::os::kMaxCleanupNameBytes;
using QIFValidation::os::kMaxCleanupNames;
using QIFValidation::os::RemovedOnTermination;
using QIFValidation::os::TerminationSignalsHeld;
#if defined(_WIN32)
using QIFValidation::os::RemoveRegisteredNamesAndEnd;
#endif

}  // namespace qifvalidate

#endif
