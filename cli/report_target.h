// Where the library writes the report, so that the report can be read back
// for the summary whatever the report path names.
//
// A regular file (or a path that does not exist yet) is written by the
// library and read back from the same path. Anything else - a FIFO, a
// device such as /dev/null, /dev/stdout on a pipe or a terminal - can be
// written once but not read back: reopening a FIFO waits for a second
// writer that never comes, and a device gives other bytes than were
// written. Such a report is written into a private temporary folder first,
// summarised from there, and then copied to the path in one pass.
#ifndef QIF_VALIDATE_REPORT_TARGET_H
#define QIF_VALIDATE_REPORT_TARGET_H

#include <memory>
#include <optional>
#include <string>

namespace qifvalidate {

class ReportTarget {
public:
    // Looks at `reportPath` and, when it is not a regular file, creates the
    // temporary folder (under $TMPDIR, else /tmp). Nothing, with `error` set
    // to one line, when that folder cannot be created.
    static std::unique_ptr<ReportTarget> For(const std::string& reportPath, std::string& error);

    // Removes the temporary file and folder, if any.
    ~ReportTarget();
    ReportTarget(const ReportTarget&) = delete;
    ReportTarget& operator=(const ReportTarget&) = delete;

    // The path to hand to the library and to read the report back from.
    const std::string& WrittenPath() const;
    // Copies a report written into the temporary folder to the report path;
    // does nothing for a report the library wrote in place. One line when
    // the copy fails.
    std::optional<std::string> Deliver() const;

private:
    explicit ReportTarget(std::string reportPath);

    std::string reportPath_;
    std::string tempDir_;   // empty: the library writes the report path itself
    std::string tempFile_;
};

}  // namespace qifvalidate

#endif
