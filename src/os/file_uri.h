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

// The other way, for locations that documents and schemas name.

// A URL with a scheme other than file: (one of two characters or more, so
// that "C:\x" is a drive), which would need a network.
bool IsRemoteLocation(const std::string& location);
// Every "%XY" of two hex digits as the byte it stands for; a '%' without
// them stays as it is.
std::string PercentDecoded(const std::string& text);
// A file URL's path as a file path. Windows: "/C:/x" is "C:/x"; POSIX: as
// it is.
std::string FromUrlPath(std::string path);

}  // namespace QIFValidation::os

#endif
