// Lexical path handling for the schema resolver. Paths are byte strings in
// the platform's form; nothing here touches the file system except
// CurrentDirectory().
#ifndef ORVEL_OS_PATHS_H
#define ORVEL_OS_PATHS_H

#include <string>

namespace QIFValidation::os {

// True for a path that is not relative to a folder it could be joined to.
// On Windows that includes the drive-relative forms "\x" and "C:x".
bool IsAbsolutePath(const std::string& path);
// The folder part of a path, with its trailing separator ("" for a bare name).
std::string DirectoryOf(const std::string& path);
// The last component of a path or of a URL's path.
std::string BaseName(const std::string& path);
// A file path split where the file functions split it: the folder with its
// trailing separator ("" for a bare name; Windows: "C:" for "C:x", which is
// x in drive C's working folder), and what follows it. Unlike BaseName, '?'
// and '#' are part of a file name.
std::string FolderOf(const std::string& path);
std::string LastComponent(const std::string& path);
// Makes a path absolute against the working directory and removes "." and
// ".." components and repeated separators, so that one file always gets the
// same name.
std::string NormalizePath(const std::string& path);
// True when `path` (normalized) lies inside the folder `dir` (normalized);
// on Windows compared without regard to case, as its file systems do.
bool IsInsideDirectory(const std::string& path, const std::string& dir);
std::string CurrentDirectory();
// A path as a host passed it, as UTF-8. POSIX: the bytes as they are.
// Windows: UTF-8 as it is; bytes that are not valid UTF-8 are read in the
// ANSI code page (CP_ACP), which is how many Windows hosts pass paths; bytes
// that are neither stay as they are and name no file.
std::string HostPath(const char* path);
// The plain form of a Windows path in the "\\?\" form: "\\?\C:\x" is
// "C:\x" and "\\?\UNC\server\share\x" is "\\server\share\x", the forms
// programs that open files by plain names (the rule-check tool) read.
// Kept as it is when the plain form would name something else (a device
// name such as "CON.qif", a trailing dot or blank, ".."), and so is
// anything else: a volume GUID path, every POSIX path.
std::string WithoutExtendedPrefix(const std::string& path);

}  // namespace QIFValidation::os

#endif
