// The report folder and the files placed in it, from the os layer
// (os/report_folder.h), with the identities, links and path parts that
// this program takes from there too.
#ifndef QIF_VALIDATE_REPORT_FOLDER_H
#define QIF_VALIDATE_REPORT_FOLDER_H

#include <string>

#include "os/file_identity.h"
#include "os/file_kind.h"
#include "os/file_links.h"
#include "os/paths.h"
#include "os/report_folder.h"

namespace qifvalidate {

using QIFValidation::os::FileIdentity;
using QIFValidation::os::FolderOf;
using QIFValidation::os::FollowedPath;
using QIFValidation::os::FollowLinks;
using QIFValidation::os::kMaxLinkHops;
using QIFValidation::os::LastComponent;

using QIFValidation::os::MakeTemporaryFolder;
using QIFValidation::os::NewFileMode;
using QIFValidation::os::ReadWholeFile;
using QIFValidation::os::RemoveFileAndFolder;
using QIFValidation::os::ReportFolder;
using QIFValidation::os::TemporaryRoot;
using QIFValidation::os::WriteThroughName;
#if defined(_WIN32)
using QIFValidation::os::kRenameAttempts;
using QIFValidation::os::kRenamePauseMilliseconds;
#endif

// A folder, a device, a pipe: something that is there but is no regular
// file (links followed).
inline bool IsOtherThanAFile(QIFValidation::os::FileKind kind)
{
    return kind == QIFValidation::os::FileKind::Folder || kind == QIFValidation::os::FileKind::Other;
}
inline bool IsOtherThanAFile(const std::string& path)
{
    return IsOtherThanAFile(QIFValidation::os::KindOfFile(path));
}

}  // namespace qifvalidate

#endif
