// Where qif-validate looks for the QIF resources when --qif-dir is not
// given.
//
// The copy of the tool that the build made, run from where the build put
// it, uses the resources folder that the build assembled (its path is baked
// in at compile time). Every other copy, an installed one above all, uses
// the folder at a fixed path relative to its own executable
// (<prefix>/bin -> <prefix>/share/orvel_qif_validator/resources), whether
// that folder exists or not: a missing installed folder is then reported by
// its name, never silently replaced by a build tree that happens to be
// around.
#ifndef QIF_VALIDATE_DEFAULT_PATHS_H
#define QIF_VALIDATE_DEFAULT_PATHS_H

#include <string>

namespace qifvalidate {

// The folder that holds the running executable, or "" when the system does
// not tell.
std::string ExecutableDirectory();

// True when both paths lead to one folder (by identity, not spelling).
bool SameFolder(const std::string& a, const std::string& b);

// The default --tools-dir: the folder whose bin/ holds xsltproc. POSIX:
// /usr. Windows: the folder above the executable's own, so that the
// library's <tools dir>\bin\xsltproc.exe is the xsltproc.exe beside
// qif-validate.exe; "" when the executable's folder is unknown.
std::string DefaultToolsDir();

// `buildResources` when `executableDirectory` is the folder
// `buildExecutableDirectory` (the same folder, by identity, whatever the
// spelling); otherwise `relative` taken from `executableDirectory`; "" when
// the executable's folder is unknown.
std::string ChooseQifDir(const std::string& executableDirectory, const std::string& buildExecutableDirectory,
                         const std::string& relative, const std::string& buildResources);

// ChooseQifDir for this executable with the paths fixed at build time.
std::string DefaultQifDir();

}  // namespace qifvalidate

#endif
