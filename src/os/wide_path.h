// Windows only: the UTF-16 names that the file functions take. The library
// keeps paths as UTF-8 and converts them here, at the last moment.
#ifndef ORVEL_OS_WIDE_PATH_H
#define ORVEL_OS_WIDE_PATH_H

#if defined(_WIN32)

#include <cstdint>
#include <optional>
#include <string>

namespace QIFValidation::os {

// Nothing for text that is not UTF-8: a file name guessed from broken bytes
// could be the name of a different file.
std::optional<std::wstring> WidenUtf8(const std::string& utf8);
std::string NarrowToUtf8(const std::wstring& wide);

// The full path (GetFullPathNameW: "\x" on the working folder's drive,
// "C:x" in drive C's own working folder, "." and ".." removed, "/" made
// "\"); nothing when there is none.
std::optional<std::wstring> FullPath(const std::wstring& path);

// The name to hand to the file functions. A path that reaches
// kLongPathThreshold characters gets the "\\?\" form, which lifts the
// MAX_PATH (260) limit but is taken literally, so it is made from the full
// path. Empty (which opens nothing) for text that is not UTF-8.
std::wstring FileApiPath(const std::string& utf8);
// Below MAX_PATH (260) by the room a folder name needs for its "\*.*":
// CreateDirectoryW fails past 248 characters.
constexpr std::size_t kLongPathThreshold = 248;

// What the file functions tell about the file a path leads to (links
// followed). Not _wstat64, which refuses the "?" of the "\\?\" form.
struct FileFacts {
    bool regular = false;  // a file on a disk, not a folder, device or pipe
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0;  // FILETIME: 100 ns units since 1601
};
std::optional<FileFacts> FactsOf(const std::string& utf8);

// This program's own file (GetModuleFileNameW), whatever name or working
// folder it was started with; empty when the system does not tell. A long
// path may come in the "\\?\" form, which the file functions take as it is.
std::wstring ThisProgramPath();

}  // namespace QIFValidation::os

#endif

#endif
