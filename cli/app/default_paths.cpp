#include "default_paths.h"

namespace qifvalidate {

std::string ChooseQifDir(const std::string& executableDirectory, const std::string& buildExecutableDirectory,
                         const std::string& relative, const std::string& buildResources)
{
    // Without its own location the tool must not look relative to the
    // working directory instead.
    if (executableDirectory.empty()) return {};
    if (SameFolder(executableDirectory, buildExecutableDirectory)) return buildResources;
#if defined(_WIN32)
    std::string windowsRelative = relative;
    for (char& c : windowsRelative)
        if (c == '/') c = '\\';
    return executableDirectory + "\\" + windowsRelative;
#else
    return executableDirectory + "/" + relative;
#endif
}

std::string DefaultQifDir()
{
    return ChooseQifDir(ExecutableDirectory(), QIF_VALIDATE_BUILD_EXECUTABLE_DIR, QIF_VALIDATE_INSTALLED_RESOURCES,
                        QIF_VALIDATE_BUILD_RESOURCES_DIR);
}

}  // namespace qifvalidate
