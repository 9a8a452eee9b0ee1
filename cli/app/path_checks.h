// The file-system questions that the checks before a run ask: what a path
// leads to, whether it opens, whether its folder takes a new file. POSIX
// here asks stat() and access(); Windows asks the file functions with the
// UTF-16 names the library uses.
#ifndef QIF_VALIDATE_PATH_CHECKS_H
#define QIF_VALIDATE_PATH_CHECKS_H

#include <string>

namespace qifvalidate {

#if defined(_WIN32)
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
inline constexpr const char* kToolInToolsDir = "bin\\xsltproc.exe";
#else
inline bool IsPathSeparator(char c) { return c == '/'; }
inline constexpr const char* kToolInToolsDir = "bin/xsltproc";
#endif

// The rule-check tool the library starts for `toolsDir`.
std::string ToolPath(const std::string& toolsDir);

enum class EntryKind { Missing, Folder, RegularFile, Other };
struct PathStatus {
    EntryKind kind = EntryKind::Missing;
    int error = 0;  // for Missing: the errno
};
// What `path` leads to, links followed.
PathStatus StatusOf(const std::string& path);

// 0 when `path` opens for reading, else the errno.
int OpenForReadingError(const std::string& path);
// 0 when `path` opens for reading without waiting (a FIFO swapped in does
// not block) and is then a regular file; -1 when it opens but is not one;
// else the errno.
int OpenRegularForReadingError(const std::string& path);
// 0 when the existing file `path` may be written in place, else the errno.
int WriteAccessError(const std::string& path);
// 0 when nothing but its folder's permissions keeps another file from
// replacing the existing file `path`, else the errno. POSIX: always 0.
// Windows: EACCES while another program holds it open without sharing its
// deletion (the replacement would fail); its read-only attribute does not
// count.
int ReplaceAccessError(const std::string& path);
// 0 when new entries may be made in the folder `folder`, else the errno.
int FolderWriteAccessError(const std::string& folder);
// A regular file this process may run.
bool IsExecutableFile(const std::string& path);

// Creates `path` and the folders above it that are missing; 0 or the errno.
int MakeFolders(const std::string& path);

// The working folder; the root ("/", Windows "\") when it cannot be told.
std::string WorkingDirectory();

}  // namespace qifvalidate

#endif
