// Windows only: what the CLI's *_windows.cpp files share, from the os
// layer.
#ifndef QIF_VALIDATE_WINDOWS_SUPPORT_H
#define QIF_VALIDATE_WINDOWS_SUPPORT_H

#if defined(_WIN32)

#include "os/windows_api.h"

#include <string>

#include "os/unique_handle.h"
#include "os/unique_name.h"
#include "os/wide_path.h"
#include "os/windows_errors.h"

namespace qifvalidate {

using QIFValidation::os::ErrnoFrom;
using QIFValidation::os::LastErrno;

// The UTF-16 name for the file functions (the library's own conversion:
// long paths get the \\?\ form); empty, which opens nothing, for text that
// is not UTF-8.
inline std::wstring WideName(const std::string& utf8) { return QIFValidation::os::FileApiPath(utf8); }

using QIFValidation::os::UniqueHandle;

using QIFValidation::os::UniqueNamePart;

}  // namespace qifvalidate

#endif

#endif
