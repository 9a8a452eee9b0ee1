// Windows only: the system reports failures as its own error codes; the
// interfaces of the host's file placement carry errno values (strerror
// words them), so the codes are mapped here.
#ifndef ORVEL_OS_WINDOWS_ERRORS_H
#define ORVEL_OS_WINDOWS_ERRORS_H

#if defined(_WIN32)

#include "os/windows_api.h"

namespace QIFValidation::os {

// The errno value closest to a system error code (EIO for the rest).
int ErrnoFrom(DWORD error);
// The same for GetLastError().
int LastErrno();

}  // namespace QIFValidation::os

#endif

#endif
