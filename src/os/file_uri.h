// File URIs of real paths, for a program that takes files by URI (the
// rule-check tool's document()): plain ASCII, without blanks or quotes, so
// that any file name reaches it as that one file.
#ifndef ORVEL_OS_FILE_URI_H
#define ORVEL_OS_FILE_URI_H

#include <string>

namespace QIFValidation::os {

// "file://" and the path with every byte but unreserved ones and '/'
// percent-encoded. POSIX: "/a b/x" is "file:///a%20b/x" ('\' is a byte of
// a name there). Windows: "C:\a b\x" is "file:///C:/a%20b/x", the drive's
// colon kept and '\' a separator. `realPath` is absolute in the platform's
// form (see real_path.h).
std::string FileUriOf(const std::string& realPath);

}  // namespace QIFValidation::os

#endif
