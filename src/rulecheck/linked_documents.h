// Linked QIF documents (ExternalQIFReferences), checked only when a host or
// user asks for it: which files a document's entries lead to, which of them
// the rule-check tool may open, and the further runs of the tool on them.
//
// The stylesheet never opens a URI taken from a document. The library
// resolves each entry itself, reads every file it leads to to its end under
// the validated document's own rules (linked_vetting.h), and hands the tool
// one list per run (the stylesheet parameter "linked-documents"): a status
// per entry, and file URIs for the vetted documents only.
#ifndef ORVEL_RULECHECK_LINKED_DOCUMENTS_H
#define ORVEL_RULECHECK_LINKED_DOCUMENTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "os/file_identity.h"
#include "os/file_stamp.h"
#include "schema/external_references.h"

namespace QIFValidation {

// Hosts ask for the checks with "1" or "true"; unset or any other value
// asks for nothing. The request alone is not enough: the check set's
// stylesheet must also declare that it takes the library's list
// (check_set.h); any other stylesheet gets its one plain run. The
// parameters file never switches the checks on or off.
inline constexpr char kLinkedDocumentsVariable[] = "ORVEL_QIF_LINKED_DOCUMENTS";
// The folder that every linked document must lie in (after symbolic links
// are followed). Unset or empty: the validated document's own folder.
inline constexpr char kLinkedRootVariable[] = "ORVEL_QIF_LINKED_ROOT";

// MaxRecursionLevel when the parameters file has no readable value.
inline constexpr unsigned kDefaultMaxRecursionLevel = 1;
// At most this many distinct linked documents are opened in one run, at
// all depths together; each costs one vetting parse and one run of the
// tool. Real sets link one to three.
inline constexpr std::size_t kMaxLinkedDocuments = 32;
// Entries of one document beyond this many are not followed; nor are those
// that the tool's list, one argument of its command line, could no longer
// hold (os::kMaxListArgumentBytes: 120 KiB on Linux, 16 KiB on Windows),
// so that the tool always starts.
inline constexpr std::size_t kMaxLinkedEntries = 10000;
// The longest file URI of a linked document the tool is given.
inline constexpr std::size_t kMaxLinkedUriBytes = 2048;

struct LinkedSettings {
    std::string root;  // as configured; empty: the document's folder
    unsigned maxDepth = kDefaultMaxRecursionLevel;
    // Set when QIFCheck/CheckParameters.xml is there but was not read (not
    // a regular file, too large, a read error): the text of the finding
    // that says so.
    std::string parametersWarning;
};

// Whether a value of kLinkedDocumentsVariable asks for linked documents.
bool LinkedDocumentsSwitch(const std::string& value);

// For a run that follows links: `root`, the first MaxRecursionLevel of
// QIFCheck/CheckParameters.xml under qifDir (read only as a regular file of
// at most kMaxParametersFileBytes, never waiting on a FIFO or device), or
// the host's MaxRecursionLevel in its place when it gives one.
LinkedSettings ReadLinkedSettings(const std::string& qifDir, const std::string& root,
                                  std::optional<unsigned> hostMaxDepth = std::nullopt);

// What became of one entry: the token the stylesheet reads.
enum class LinkStatus {
    Vetted,
    QPIdMismatch,
    NoUri,
    NotFound,
    Absolute,
    NotPlainPath,
    Network,
    OutsideRoot,
    LinkOutsideRoot,
    NotRegularFile,
    Unreadable,
    NotReadToTheEnd,
    Xml11,
    NamesOtherFiles,
    NotQifDocument,
    DepthLimit,
    TooManyDocuments,
    UriTooLong,
    NoRoot,
};

// Where a URI leads, before the file is read: a status other than Vetted
// (the file is then not opened), or the file's real path.
struct LinkTarget {
    LinkStatus status = LinkStatus::NotFound;
    std::string path;
};

// `uri`: the entry's text. `baseDir`: the referencing document's real
// folder; `root`: the real root folder (both in the platform's form, see
// os/real_path.h, without a trailing separator; the file system's root is
// "/" or "C:\"). The same rules on every platform: '\' and '/' separate,
// "inside the root" ignores case where the file system does (Windows).
LinkTarget ResolveLink(const std::u16string& uri, const std::string& baseDir, const std::string& root);

// The URI the tool gets for a real path (os::FileUriOf).
std::string FileUri(const std::string& realPath);

// One run of the tool: the document, its name in the report (its path
// below the root, '/'-separated; empty for the validated document), its
// depth and its list.
struct LinkedRun {
    std::string path;
    std::string name;
    unsigned depth = 0;
    std::string list;
    std::vector<std::size_t> documents;  // the vetted linked files this run may read
};

// Walks the links breadth first. The validated document comes first; each
// document is checked once, however many entries lead to it.
class LinkedDocumentWalk {
public:
    LinkedDocumentWalk(const LinkedSettings& settings, const std::string& document,
                       const std::optional<os::FileIdentity>& documentIdentity,
                       const ExternalReferences& documentReferences);

    // The next run (the validated document's first), resolving and vetting
    // the files its entries lead to; false when every document is done.
    bool Next(LinkedRun& run);

    // True when every linked file the run may have read is still the file
    // that was vetted (the same identity, size and modification time). A
    // file replaced after its vetting may have named other files to the
    // tool, so a run that fails this gives no result.
    bool StillAsVetted(const LinkedRun& run) const;

    // The files the run's list lets the tool open (the vetted documents,
    // the validated one among them when it is linked back), by the paths
    // they were vetted at: what the tool's sandbox lets it read besides
    // the run's own document.
    std::vector<std::string> ReadablePaths(const LinkedRun& run) const;

private:
    struct Known {
        std::string path;
        std::string name;
        unsigned depth = 0;
        LinkStatus vetting = LinkStatus::Vetted;
        ExternalReferences references;
        std::optional<os::FileIdentity> identity;
        std::optional<os::FileStamp> stamp;
        bool queued = false;
    };
    std::string ListFor(std::size_t index, std::vector<std::size_t>& documents);
    std::string EntryToken(const Known& from, const ExternalEntry& entry, std::vector<std::size_t>& used);

    unsigned maxDepth_;
    std::string root_;  // real; empty when it could not be resolved
    std::vector<Known> known_;
    std::vector<std::size_t> queue_;
    std::size_t next_ = 0;
    std::size_t opened_ = 0;
};

// The trimmed, case-insensitive comparison of two QPIds.
bool SameQPId(const std::u16string& a, const std::u16string& b);

}  // namespace QIFValidation

#endif
