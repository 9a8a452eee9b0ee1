// Lexical path handling for the schema resolver. Paths are byte strings in
// the platform's form; nothing here touches the file system except
// CurrentDirectory().
#ifndef ORVEL_OS_PATHS_H
#define ORVEL_OS_PATHS_H

#include <string>

namespace QIFValidation::os {

bool IsAbsolutePath(const std::string& path);
// The folder part of a path, with its trailing separator ("" for a bare name).
std::string DirectoryOf(const std::string& path);
// The last component of a path or of a URL's path.
std::string BaseName(const std::string& path);
// Makes a path absolute against the working directory and removes "." and
// ".." components and repeated separators, so that one file always gets the
// same name.
std::string NormalizePath(const std::string& path);
// True when `path` (normalized) lies inside the folder `dir` (normalized).
bool IsInsideDirectory(const std::string& path, const std::string& dir);
std::string CurrentDirectory();

}  // namespace QIFValidation::os

#endif
