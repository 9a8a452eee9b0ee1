#include "default_paths.h"

#include "os/file_identity.h"
#include "os/wide_path.h"
#include "windows_support.h"

namespace qifvalidate {

namespace {

bool IsFolder(const std::string& path)
{
    const std::wstring wide = WideName(path);
    const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool SameFolder(const std::string& a, const std::string& b)
{
    if (!IsFolder(a)) return false;
    const auto first = QIFValidation::os::IdentityOfFile(a);
    const auto second = QIFValidation::os::IdentityOfFile(b);
    return first && second && *first == *second;
}

std::string ExecutableDirectory()
{
    const std::wstring buffer = QIFValidation::os::ThisProgramPath();
    if (buffer.empty()) return {};
    // The \\?\ form the system may give for a long path is kept: the file
    // functions take it as it is.
    const auto slash = buffer.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return QIFValidation::os::NarrowToUtf8(buffer.substr(0, slash));
}

std::string DefaultToolsDir()
{
    const std::string executable = ExecutableDirectory();
    if (executable.empty()) return {};
    // <prefix>\bin\qif-validate.exe -> <prefix>, whose bin\xsltproc.exe
    // lies beside the program. A program at a drive's root ("C:") has no
    // folder above: C:\bin\xsltproc.exe then.
    const auto slash = executable.find_last_of("\\/");
    if (slash == std::string::npos) return executable;
    return executable.substr(0, slash);
}

}  // namespace qifvalidate
