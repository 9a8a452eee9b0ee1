// Writing the JUnit and SARIF files: whole or not at all.
#ifndef QIF_VALIDATE_BATCH_OUTPUT_FILE_H
#define QIF_VALIDATE_BATCH_OUTPUT_FILE_H

#include <optional>
#include <string>
#include <vector>

#include "report_folder.h"

namespace qifvalidate {

// A regular path (or a new one) gets a private file in its folder that is
// renamed over it when complete, so that a CI step never reads half a
// file; links are followed. A FIFO or device (/dev/stdout) is written
// through. A path that leads to one of `protectedFiles` (the inputs and
// reports) is refused. Nothing, or one line saying why it was not written.
// Whether WriteOutputFile could work, asked before a long batch starts: a
// folder that is not there is better reported now than after the batch.
std::optional<std::string> CheckOutputFile(const std::string& path);

std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& bytes,
                                           const std::vector<FileIdentity>& protectedFiles);

// The same for the file `name` directly inside the folder `folderPath`
// (the report folder's index page): a link at `name` is replaced, never
// followed; an entry that is neither a file nor a link is refused.
// `shownPath` is `folderPath` joined with `name`, as the lines name it.
std::optional<std::string> WriteOutputFileInside(const std::string& folderPath, const std::string& name,
                                                 const std::string& shownPath, const std::string& bytes,
                                                 const std::vector<FileIdentity>& protectedFiles);

}  // namespace qifvalidate

#endif
