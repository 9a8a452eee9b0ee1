// Finding the documents of a batch: the files named on the command line,
// and the *.qif files (any case) below the folders named there.
//
// Batch inputs are untrusted. The search never follows a link to a folder
// (so a link loop cannot trap it); a link to a file counts only when the
// file it leads to lies inside one of the folder operands, as find and
// rsync keep to the tree they were given (a link to /etc/passwd or to
// ../../x.qif is passed over with a note) unless `followLinksOutside`. A
// file operand that is a link is the user's own choice and is followed.
// The search passes over FIFOs, sockets and
// devices with a note instead of opening them (opening a FIFO waits for a
// writer that may never come). A folder it cannot read, or one deeper
// than kMaxFolderDepth, becomes a failed entry: the batch must not report
// success over documents it never saw.
#ifndef QIF_VALIDATE_BATCH_INPUTS_H
#define QIF_VALIDATE_BATCH_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "report_folder.h"

namespace qifvalidate {

// How many folder levels below a folder operand are searched. Far more
// than any real tree of models, and it bounds the recursion: a deeper
// folder is not entered and its path is reported as failed.
inline constexpr int kMaxFolderDepth = 64;

struct BatchInput {
    std::string path;        // as given, or the folder operand joined with the path found below it
    std::string reportName;  // where its report goes below the report folder, before clashes are resolved
    std::uint64_t size = 0;
    FileIdentity identity;
};

struct InputFailure {
    std::string path;
    std::string reason;  // one line
};

struct FoundInputs {
    std::vector<BatchInput> inputs;      // command-line order; each folder's entries sorted by name
    std::vector<std::string> notes;      // entries passed over, one line each
    std::vector<InputFailure> failures;  // operands and folders that could not be read
};

// True for a name that ends in ".qif", in any case.
bool HasQifExtension(const std::string& name);

// A file operand's report is its own name plus ".xml"; a file found in a
// folder keeps its path below that folder ("a/b.QIF" -> "a/b.QIF.xml").
// A file reached twice (named twice, or also found in a folder, or through
// a link) is validated once, under its first name, with a note.
FoundInputs FindInputs(const std::vector<std::string>& operands, bool followLinksOutside = false);

}  // namespace qifvalidate

#endif
