// Windows only: what the CLI's *_windows.cpp files share. The system
// reports failures as its own error codes; the CLI's interfaces carry errno
// values (strerror words them), so the codes are mapped here.
#ifndef QIF_VALIDATE_WINDOWS_SUPPORT_H
#define QIF_VALIDATE_WINDOWS_SUPPORT_H

#if defined(_WIN32)

#include "os/windows_api.h"

#include <string>

#include "os/unique_handle.h"
#include "os/unique_name.h"

namespace qifvalidate {

// The errno value closest to a system error code (EIO for the rest).
int ErrnoFrom(DWORD error);
// The same for GetLastError().
int LastErrno();

// The UTF-16 name for the file functions (the library's own conversion:
// long paths get the \\?\ form); empty, which opens nothing, for text that
// is not UTF-8.
std::wstring WideName(const std::string& utf8);

using QIFValidation::os::UniqueHandle;

using QIFValidation::os::UniqueNamePart;

}  // namespace qifvalidate

#endif

#endif
