// Putting an HTML page in place: written to a private file beside the
// target and renamed over it, so that a failed write never leaves half a
// page where a whole one was, and no file planted under a guessable name is
// written through. POSIX: mkstemp and rename; Windows: a file created
// exclusively and MoveFileExW.
#ifndef QIF_VALIDATE_HTML_PAGE_FILE_H
#define QIF_VALIDATE_HTML_PAGE_FILE_H

#include <functional>
#include <string>

namespace qifvalidate {

// Writes `page` to `path`. `refused`, asked right before the rename, stops
// it (the target has become the document). False with `error` set to one
// line when anything fails; the private file is then gone.
bool WritePageFile(const std::string& path, const std::string& page, const std::function<bool()>& refused,
                   std::string& error);

}  // namespace qifvalidate

#endif
