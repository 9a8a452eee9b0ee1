// Where the library writes the report, and how it then reaches the report
// path.
//
// A regular report path (or one that does not exist yet) is resolved once,
// before the run: links are followed to the file they lead to, and that
// file's folder is opened. The library writes a private file in that
// folder under a fresh name (".qif-validate-XXXXXXXXXX.xml") that exists
// only once the library has put its finished report there (the library's
// report file has no name until then), so that a run killed before leaves
// nothing behind. One rename puts it in place of the resolved target's
// entry. Concurrent runs on one path thus each keep their own report until
// then, the last rename wins whole, and a path changed during the run (a
// link swapped in) is replaced, never written through. A target that has
// become the input file by the end is refused.
//
// Anything else - a FIFO, a device such as /dev/null, /dev/stdout - can be
// written once but not read back or replaced: reopening a FIFO waits for a
// second writer that never comes, and a device gives other bytes than were
// written. Such a report is written into a private temporary folder first,
// and then copied to the path in one pass.
#ifndef QIF_VALIDATE_REPORT_TARGET_H
#define QIF_VALIDATE_REPORT_TARGET_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report_folder.h"
#include "termination_cleanup.h"

namespace qifvalidate {

class ReportTarget {
public:
    // Resolves `reportPath` and creates the private file (or the temporary
    // folder under $TMPDIR, else /tmp). The file `inputPath` leads to now is
    // the one the report must never replace. Nothing, with `error` set to
    // one line, when that fails.
    static std::unique_ptr<ReportTarget> For(const std::string& reportPath, const std::string& inputPath,
                                             std::string& error);

    // A report of a batch, `relativeName` ("sub/part.qif.xml") below the
    // report folder `reportDir`, whose joined path is `reportPath`. The
    // report folder itself is taken as given, as the user named it; below
    // it no link is followed: ReportFolder::OpenInside makes the folders,
    // and a link at the report's own name is replaced by the report. An
    // entry there that is neither a file nor a link (a FIFO, a folder) is
    // refused.
    static std::unique_ptr<ReportTarget> Inside(const std::string& reportDir, const std::string& relativeName,
                                                const std::string& reportPath, const std::string& inputPath,
                                                std::string& error);

    // Removes the private file or the temporary folder, if still there.
    ~ReportTarget();
    ReportTarget(const ReportTarget&) = delete;
    ReportTarget& operator=(const ReportTarget&) = delete;

    // The path to hand to the library.
    const std::string& WrittenPath() const { return writtenPath_; }
    // The report path as the closing line names it. Windows: "the device
    // nul.xml" for a name that leads to a device (NUL, CON, COM1 stand for
    // their device whatever follows the dot, so no file of that name
    // appears); elsewhere, and for every file, the path itself.
    std::string ShownPath() const { return device_ ? "the device " + reportPath_ : reportPath_; }
    // Whether Deliver copies the bytes (a special path) rather than
    // renaming the private file: only then are they read back.
    bool CopiesBytes() const { return !folder_; }
    // The bytes the library wrote, read back from this run's own file. One
    // line when they cannot be read.
    std::optional<std::string> ReadWritten(std::string& bytes) const;
    // Puts the report in place: renames the private file over the resolved
    // target, or copies `bytes` (what ReadWritten gave) to a special path.
    // One line when that fails or is refused; the private file then goes.
    std::optional<std::string> Deliver(const std::string& bytes);

private:
    ReportTarget(std::string reportPath, std::string inputPath, FileIdentity input);
    std::optional<std::string> PrepareRegular(const std::string& resolved);
    std::optional<std::string> PreparePrivateName(const std::string& folderPath);
    std::optional<std::string> PrepareSpecial(bool appendToRegularFile);

    std::string reportPath_;
    std::string inputPath_;
    FileIdentity input_;
    std::string writtenPath_;

    // A regular report path.
    std::unique_ptr<ReportFolder> folder_;
    std::string targetName_;
    std::string privateName_;     // empty once renamed or removed
    unsigned mode_ = 0;           // of the report once in place
    bool linksReplaced_ = false;  // Inside: a link at the target's name is not followed

    // A special report path.
    std::string tempFolder_;
    bool append_ = false;
    bool device_ = false;  // Windows: the report path names a device

    // Registered for the signal handler; emptied before the folder closes.
    std::vector<std::unique_ptr<RemovedOnTermination>> cleanup_;
};

}  // namespace qifvalidate

#endif
