// What the lexical path functions in paths.cpp ask of the platform: its
// separators and roots, and its own way of making a path absolute.
// Internal to the os layer.
#ifndef ORVEL_OS_PATHS_PLATFORM_H
#define ORVEL_OS_PATHS_PLATFORM_H

#include <cstddef>
#include <optional>
#include <string>

namespace QIFValidation::os::platform {

// POSIX: '/'. Windows: '\\' and '/'.
bool IsSeparator(char c);
// The separator new paths are joined with.
char Separator();
// The system's own absolute form of `path`, where it has one that the file
// functions agree with (Windows: GetFullPathNameW, which also drops
// trailing dots and blanks); none for the lexical rules in paths.cpp.
std::optional<std::string> SystemFullPath(const std::string& path);
// How `absolute` starts before its first component: the root kept as it is
// (Windows "C:", or "\\" for the "\\server" form) and where the components
// begin. POSIX: nothing, from the start.
std::string RootOf(const std::string& absolute, std::size_t& componentsStart);
// What a file URI has between "file://" and the first component of the
// real path `realPath`, and where those components begin. POSIX: nothing
// ("/" is the path's own); Windows: "/" and the drive ("/C:").
std::string FileUriRoot(const std::string& realPath, std::size_t& componentsStart);
// How much of a file URL's path stands before the file path: Windows the
// '/' of "/C:/x"; POSIX nothing.
std::size_t UrlPathPrefixLength(const std::string& urlPath);

}  // namespace QIFValidation::os::platform

#endif
