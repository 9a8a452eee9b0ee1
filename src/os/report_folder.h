// The file-system calls that putting a report in place needs. The report's
// folder is opened once, and every later step names files relative to that
// open folder, so that a folder or link swapped during the run is never
// written through. POSIX holds the folder's descriptor; Windows holds a
// handle that keeps the folder from being renamed or removed during the
// run (no delete sharing) and names the files inside by its full path.
#ifndef ORVEL_OS_REPORT_FOLDER_H
#define ORVEL_OS_REPORT_FOLDER_H

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "os/file_identity.h"

namespace QIFValidation::os {

#if defined(_WIN32)
// Windows refuses to replace a file that is open at that moment, even one
// opened with FILE_SHARE_DELETE: another run of this program on the same
// report path looks at the report (its identity, its write access) or is
// replacing it itself. Such a refusal passes within milliseconds, so
// Rename tries again, up to kRenameAttempts times with
// kRenamePauseMilliseconds between (1 s), before it fails.
inline constexpr int kRenameAttempts = 50;
inline constexpr unsigned long kRenamePauseMilliseconds = 20;
#endif

class ReportFolder {
public:
    // Opens `path` ("" for the working directory) as a folder; nothing, with
    // `error` set to the errno, when that fails.
    static std::unique_ptr<ReportFolder> Open(const std::string& path, int& error);
    ~ReportFolder();
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

#if defined(_WIN32)
    // The folder's full path with its trailing separator.
    const std::string& Path() const { return path_; }
#else
    // For the signal cleanup, which must remove names without allocating.
    int Fd() const { return fd_; }
#endif

    // Creates an empty file `prefix` + random part + `suffix`, readable and
    // writable by the owner only, that did not exist before. 0 and its name,
    // or the errno.
    int CreateUnique(const std::string& prefix, const std::string& suffix, std::string& name) const;
    // A name `prefix` + random part + `suffix` that nothing in the folder
    // has, left for another writer to create: nothing exists under it
    // until that writer puts its finished file there. The random part
    // comes from the system's random source, so that nobody can place a
    // link under it ahead of time. 0 and the name, or the errno.
    int UnusedName(const std::string& prefix, const std::string& suffix, std::string& name) const;

    // Opens the folder `relative` below this one ("a/b" with '/' between
    // the parts; "" for this one), making the parts that are missing. No
    // link inside is ever followed: a symbolic link (Windows: any reparse
    // point) where a folder belongs is removed and a folder made in its
    // place. Nothing, with `error` set to the errno, when that fails (a
    // part that is a file: ENOTDIR; a part "." or "..": EINVAL).
    std::unique_ptr<ReportFolder> OpenInside(const std::string& relative, int& error) const;

    enum class EntryKind { Missing, RegularFile, Link, Other };
    // What the entry `name` is itself, a link not followed.
    EntryKind KindOfEntry(const std::string& name) const;
    // The entry `name` itself, a link not followed.
    std::optional<FileIdentity> EntryIdentity(const std::string& name) const;
    // The whole content of the regular file `name` (never through a link).
    int ReadAll(const std::string& name, std::string& bytes) const;
    // The file `name` leads to, links followed.
    std::optional<FileIdentity> Identity(const std::string& name) const;
    // The permission bits of `name` when it is a regular file itself.
    std::optional<unsigned> RegularFileMode(const std::string& name) const;
    int SetMode(const std::string& name, unsigned mode) const;  // never through a link
    // Replaces the entry `to` (whatever it is, a link or a read-only file
    // included) with `from`.
    int Rename(const std::string& from, const std::string& to) const;
    void Remove(const std::string& name) const;

private:
#if defined(_WIN32)
    ReportFolder(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    std::string Inside(const std::string& name) const { return path_ + name; }
    void* handle_;
    std::string path_;
#else
    explicit ReportFolder(int fd) : fd_(fd) {}
    int fd_;
#endif
};

// The permission bits a new file gets: 0666 less the process's umask.
unsigned NewFileMode();

// A private folder under $TMPDIR (else /tmp); 0 and its path, or the errno.
int MakeTemporaryFolder(std::string& path);
std::string TemporaryRoot();

// Writes `bytes` to the existing `path` (a device, a FIFO, a descriptor's
// file) through its own name, appending when `append`. 0 or the errno. A
// reader that goes away gives EPIPE, not SIGPIPE.
int WriteThroughName(const std::string& path, const std::string& bytes, bool append);
// Reads a whole file by path; 0 or the errno.
int ReadWholeFile(const std::string& path, std::string& bytes);
void RemoveFileAndFolder(const std::string& file, const std::string& folder);

}  // namespace QIFValidation::os

#endif
