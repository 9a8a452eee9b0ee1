// Where qif-validate looks for the QIF resources when --qif-dir is not
// given.
//
// An installed copy finds them beside itself, at a path relative to its own
// executable (<prefix>/bin -> <prefix>/share/orvel_qif_validator/resources);
// a copy run from the build tree finds the folder that the build assembled,
// whose path is baked in at compile time. The installed location wins
// whenever it exists, so that an installed tool never reads a build tree
// that happens to still be around.
#ifndef QIF_VALIDATE_DEFAULT_PATHS_H
#define QIF_VALIDATE_DEFAULT_PATHS_H

#include <string>

namespace qifvalidate {

// The folder that holds the running executable, or "" when the system does
// not tell.
std::string ExecutableDirectory();

// `relative` is taken from `executableDirectory`; when that folder exists it
// is the answer, otherwise `fallback`.
std::string ChooseQifDir(const std::string& executableDirectory, const std::string& relative,
                         const std::string& fallback);

// ChooseQifDir for this executable with the paths fixed at build time.
std::string DefaultQifDir();

}  // namespace qifvalidate

#endif
