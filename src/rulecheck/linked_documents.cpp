#include "rulecheck/linked_documents.h"

#include "rulecheck/check_set.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "os/command_line_limits.h"
#include "os/file_kind.h"
#include "os/file_uri.h"
#include "os/paths.h"
#include "os/real_path.h"
#include "os/resource_paths.h"
#include "os/utf8.h"
#include "schema/linked_vetting.h"

namespace QIFValidation {
namespace {

// Text of blanks alone gives an empty string. Once a first non-blank is found, the search for the
// last one cannot fail, so the length is at least 1.
std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Three outcomes, so that a caller can tell "off" from "says nothing". The match is exact after
// trimming: " 1 " is on, while "TRUE" and "yes" decide nothing.
std::optional<bool> Switch(const std::string& text)
{
    const std::string value = Trim(text);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return std::nullopt;
}

// A whole number of at least 0, as the stylesheet accepts it ("2", "2.0");
// anything else: none, and the default applies, as in the stylesheet.
std::optional<unsigned> WholeNumber(const std::string& text)
{
    const std::string value = Trim(text);
    std::size_t at = 0;
    unsigned long long number = 0;
    while (at < value.size() && value[at] >= '0' && value[at] <= '9') {
        // Capped at each digit, so a long run of digits cannot overflow: from 1000000 the next
        // step reaches at most 10000009 and is cut back to 1000000.
        number = std::min<unsigned long long>(number * 10 + static_cast<unsigned>(value[at] - '0'), 1000000);
        ++at;
    }
    // At least one digit must come before the point, so ".0", "-1" and empty text give none.
    if (at == 0) return std::nullopt;
    if (at < value.size() && value[at] == '.') {
        ++at;
        while (at < value.size() && value[at] == '0') ++at;
    }
    // Whatever is left over spoils the value: "2." and "2.00" give 2, but "2.5" stops at the 5 and
    // gives none.
    if (at != value.size()) return std::nullopt;
    return static_cast<unsigned>(number);
}

// The first Parameter entry of each name, as the stylesheet reads them.
struct FileSettings {
    std::optional<unsigned> maxDepth;
    std::string warning;  // why the file was not read, when it was there
};

FileSettings ReadFileSettings(const std::string& qifDir)
{
    FileSettings settings;
    const os::SmallFile file = ReadParametersFile(qifDir);
    switch (file.status) {
    case os::SmallFileStatus::Read: break;
    case os::SmallFileStatus::Missing: return settings;
    case os::SmallFileStatus::NotRegular:
        settings.warning = "is not a regular file (a FIFO, a device or a folder)";
        return settings;
    case os::SmallFileStatus::TooLarge:
        settings.warning = "is larger than " + std::to_string(kMaxParametersFileBytes) + " bytes";
        return settings;
    case os::SmallFileStatus::Unreadable: settings.warning = "could not be read"; return settings;
    }
    const std::unique_ptr<xercesc::XercesDOMParser> parser = ParseCheckSetFile(file.bytes, false);
    if (!parser) return settings;
    const xercesc::DOMElement* root = parser->getDocument()->getDocumentElement();
    if (std::u16string(root->getTagName()) != u"CheckParameters") return settings;
    for (const xercesc::DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
        const auto* element = static_cast<const xercesc::DOMElement*>(child);
        if (std::u16string(element->getTagName()) != u"Parameter") continue;
        if (std::u16string(element->getAttribute(u"name")) != u"MaxRecursionLevel") continue;
        const XMLCh* content = element->getTextContent();
        settings.maxDepth = WholeNumber(os::Utf16ToUtf8(content ? content : u""));
        break;
    }
    return settings;
}

const char* Token(LinkStatus status)
{
    switch (status) {
    case LinkStatus::Vetted: return "ok";
    case LinkStatus::QPIdMismatch: return "qpid";
    case LinkStatus::NoUri: return "nouri";
    case LinkStatus::NotFound: return "missing";
    case LinkStatus::Absolute: return "absolute";
    case LinkStatus::NotPlainPath: return "notpath";
    case LinkStatus::Network: return "network";
    case LinkStatus::OutsideRoot: return "outside";
    case LinkStatus::LinkOutsideRoot: return "symlink";
    case LinkStatus::NotRegularFile: return "special";
    case LinkStatus::Unreadable: return "unreadable";
    case LinkStatus::NotReadToTheEnd: return "broken";
    case LinkStatus::Xml11: return "xml11";
    case LinkStatus::NamesOtherFiles: return "entities";
    case LinkStatus::NotQifDocument: return "notqif";
    case LinkStatus::DepthLimit: return "limit";
    case LinkStatus::TooManyDocuments: return "many";
    case LinkStatus::UriTooLong: return "long";
    case LinkStatus::NoRoot: return "noroot";
    }
    return "missing";
}

LinkStatus StatusOf(VetOutcome outcome)
{
    switch (outcome) {
    case VetOutcome::Vetted: return LinkStatus::Vetted;
    case VetOutcome::NotOpened: return LinkStatus::Unreadable;
    case VetOutcome::NotReadToTheEnd: return LinkStatus::NotReadToTheEnd;
    case VetOutcome::Xml11: return LinkStatus::Xml11;
    case VetOutcome::NamesOtherFiles: return LinkStatus::NamesOtherFiles;
    case VetOutcome::NotQifDocument: return LinkStatus::NotQifDocument;
    }
    return LinkStatus::Unreadable;
}

// Returns -1 for anything but a hex digit, which lets the caller tell a bad escape from the digit
// 0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file system's root is named by its separator alone ("/", "C:\");
// any other folder has no separator at its end.
bool IsFileSystemRoot(const std::string& folder)
{
    if (folder.size() == 1) return folder[0] == os::kPathSeparator;
    return folder.size() == 3 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
           folder[2] == os::kPathSeparator;
}

// Leaves "/" and "C:\" as they are; a second separator would put NameBelow off by one character
// and spoil joined paths.
std::string WithSeparator(const std::string& folder)
{
    if (!folder.empty() && folder.back() == os::kPathSeparator) return folder;
    return folder + os::kPathSeparator;
}

// The folder of a real path, as the walk keeps folders.
std::string FolderOf(const std::string& realPath)
{
    // The last character is dropped as the separator that DirectoryOf leaves: "/data/" becomes
    // "/data". For a file directly in "/" it has to stay, or the folder would be empty.
    std::string folder = os::DirectoryOf(realPath);
    if (folder.empty()) return ".";
    if (!IsFileSystemRoot(folder)) folder.pop_back();
    return folder;
}

// The path of a file below the root, as the report names it:
// '/'-separated on every platform.
std::string NameBelow(const std::string& realPath, const std::string& root)
{
    // With root "/data", "/data/sub/b.QIF" loses 6 characters and becomes "sub/b.QIF". The min
    // keeps substr from throwing when the path is shorter than the root.
    std::string name = realPath.substr(std::min(realPath.size(), WithSeparator(root).size()));
    if (os::kPathSeparator != '/') std::replace(name.begin(), name.end(), os::kPathSeparator, '/');
    return name;
}

// What one entry may add to the tool's list at most: a blank and the
// longest token ("unreadable", "qpid=" and a document number), and, for a
// document not yet listed, " #K=" and its URI.
constexpr std::size_t kLongestEntryBytes = 1 + 10 + 8 + kMaxLinkedUriBytes;

}  // namespace

bool LinkedDocumentsSwitch(const std::string& value) { return Switch(value).value_or(false); }

LinkedSettings ReadLinkedSettings(const std::string& qifDir, const std::string& root,
                                  std::optional<unsigned> hostMaxDepth)
{
    LinkedSettings settings;
    FileSettings file = ReadFileSettings(qifDir);
    settings.maxDepth = hostMaxDepth.value_or(file.maxDepth.value_or(kDefaultMaxRecursionLevel));
    if (!file.warning.empty())
        settings.parametersWarning = "Check parameters: QIFCheck/CheckParameters.xml " + file.warning +
                                     "; the validator read none of it and follows linked documents to "
                                     "MaxRecursionLevel " +
                                     std::to_string(settings.maxDepth);
    settings.root = root;
    return settings;
}

// Folds only A to Z, so the result does not depend on the locale. Two blank ids compare equal.
bool SameQPId(const std::u16string& a, const std::u16string& b)
{
    auto trimmed = [](const std::u16string& s) {
        const std::u16string blanks = u" \t\r\n";
        const std::size_t first = s.find_first_not_of(blanks);
        if (first == std::u16string::npos) return std::u16string();
        std::u16string t = s.substr(first, s.find_last_not_of(blanks) - first + 1);
        for (char16_t& c : t)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        return t;
    };
    return trimmed(a) == trimmed(b);
}

std::string FileUri(const std::string& realPath) { return os::FileUriOf(realPath); }

// The checks run from cheap to costly: text, then path as written, then the file system. The first
// that fails decides the status, and target.path stays empty unless all pass. With an empty root,
// a faulty URI still gets its own status, and NoRoot is given only to one that is otherwise a
// relative path.
LinkTarget ResolveLink(const std::u16string& uriText, const std::string& baseDir, const std::string& root)
{
    LinkTarget target;
    // xs:anyURI collapses surrounding blanks.
    const std::string uri = Trim(os::Utf16ToUtf8(uriText));
    if (uri.empty()) {
        target.status = LinkStatus::NoUri;
        return target;
    }
    // Tested before escapes are decoded, so a file name may still hold these characters as "%3F"
    // and "%23".
    if (uri.find_first_of("?#") != std::string::npos) {
        target.status = LinkStatus::NotPlainPath;
        return target;
    }
    std::string rest = uri;
    // A scheme: letters first, then letters, digits, "+", "-", "." up to a
    // colon that comes before any separator.
    const std::size_t colon = uri.find(':');
    const std::size_t separator = uri.find_first_of("/\\");
    const bool schemeChars =
        colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(uri[0])) &&
        std::all_of(uri.begin(), uri.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    // A colon after a separator belongs to a name: "./a:b.QIF" has no scheme, while "http:x" has
    // one.
    if (schemeChars && (separator == std::string::npos || colon < separator)) {
        std::string scheme = uri.substr(0, colon);
        for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (colon == 1) {
            target.status = LinkStatus::Absolute;  // a drive letter: C:\x, C:x
            return target;
        }
        if (scheme != "file") {
            target.status = LinkStatus::NotPlainPath;
            return target;
        }
        // "file:sub/b.QIF" goes on as the relative path "sub/b.QIF". "file:/b.QIF" goes on too,
        // and is refused as absolute once decoded.
        rest = uri.substr(colon + 1);
        if (rest.compare(0, 2, "//") == 0) {
            // file:///x is an absolute path; file://host/x is on another machine.
            target.status = rest.compare(0, 3, "///") == 0 ? LinkStatus::Absolute : LinkStatus::Network;
            return target;
        }
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            // Both digits must lie within the text: "%4" at the end has no second one and is
            // refused. "%2E" gives 2 * 16 + 14 = 46, a dot.
            const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            const int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
            if (high < 0 || low < 0) {
                target.status = LinkStatus::NotPlainPath;
                return target;
            }
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Windows writers put ".\name.QIF": the backslash is a separator.
        if (c == '\\') c = '/';
        // Applied to the decoded character, so "%00" or "%0A" is refused as well. In the same way
        // an escaped separator or ".." has its plain form before the root checks below see it.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            target.status = LinkStatus::NotPlainPath;
            return target;
        }
        path += c;
    }
    if (!path.empty() && path[0] == '/') {
        target.status = LinkStatus::Absolute;
        return target;
    }
    if (root.empty()) {
        target.status = LinkStatus::NoRoot;
        return target;
    }
    const std::string joined = WithSeparator(baseDir) + path;
    // Lexically first: ".." may not climb out of the root, whatever the
    // folders on the way are (on Windows by the system's own rules, which
    // also drop trailing dots and blanks and turn device names into device
    // paths). The comparison ignores case where the file system does.
    if (!os::IsInsideDirectory(os::NormalizePath(joined), root)) {
        target.status = LinkStatus::OutsideRoot;
        return target;
    }
    // Then as the file system has it: links followed from the folder the
    // document is in.
    const os::RealPath real = os::RealPathOf(joined);
    // Only a path known to be missing is reported so; a lookup that failed for another reason says
    // nothing about existence and counts as unreadable.
    if (real.lookup != os::PathLookup::Found) {
        target.status = real.lookup == os::PathLookup::Missing ? LinkStatus::NotFound : LinkStatus::Unreadable;
        return target;
    }
    // The second root check is needed because a link inside the root may lead out of it, which the
    // path as written does not show.
    if (!os::IsInsideDirectory(real.path, root)) {
        target.status = LinkStatus::LinkOutsideRoot;
        return target;
    }
    if (os::IsOnAnotherHost(real.path)) {
        target.status = LinkStatus::Network;
        return target;
    }
    const os::FileKind kind = os::KindOfFile(real.path);
    if (kind != os::FileKind::Regular) {
        // The lookup has just found this path, so "missing" here means it vanished or can no
        // longer be examined: unreadable, not special.
        target.status = kind == os::FileKind::Missing ? LinkStatus::Unreadable : LinkStatus::NotRegularFile;
        return target;
    }
    if (FileUri(real.path).size() > kMaxLinkedUriBytes || !os::FitsPlainFileName(real.path)) {
        target.status = LinkStatus::UriTooLong;
        return target;
    }
    target.status = LinkStatus::Vetted;
    target.path = real.path;
    return target;
}

// Sets up document 0, whose references and identity come from the caller. If its real path cannot
// be found, the path is kept as given.
LinkedDocumentWalk::LinkedDocumentWalk(const LinkedSettings& settings, const std::string& document,
                                       const std::optional<os::FileIdentity>& documentIdentity,
                                       const ExternalReferences& documentReferences)
    : maxDepth_(settings.maxDepth)
{
    Known main;
    main.path = document;
    main.references = documentReferences;
    main.identity = documentIdentity;
    // Marks it as queued from the start, so a linked document that refers back to it does not
    // cause a second run.
    main.queued = true;
    const os::RealPath realDocument = os::RealPathOf(document);
    const bool found = realDocument.lookup == os::PathLookup::Found;
    if (found) main.path = realDocument.path;
    std::string rootSetting = settings.root;
    if (rootSetting.empty() && found) rootSetting = FolderOf(realDocument.path);
    if (!rootSetting.empty()) {
        const os::RealPath real = os::RealPathOf(rootSetting);
        // A configured root that does not resolve to a folder leaves root_ empty; there is no
        // falling back to the document's own folder, and ResolveLink then answers NoRoot.
        if (real.lookup == os::PathLookup::Found && os::KindOfFile(real.path) == os::FileKind::Folder)
            root_ = real.path;
    }
    known_.push_back(std::move(main));
    queue_.push_back(0);
}

bool LinkedDocumentWalk::Next(LinkedRun& run)
{
    if (next_ >= queue_.size()) return false;
    const std::size_t index = queue_[next_++];
    run.documents.clear();
    // Has to come before the reference to known_[index] is taken: building the list may append to
    // known_ and move its elements. It may also append to queue_, so the end test above has to be
    // made afresh on each call.
    run.list = ListFor(index, run.documents);
    // A linked document is itself read by its run, so it is held to its vetting too, even when
    // none of its entries leads anywhere.
    if (index != 0) run.documents.push_back(index);
    const Known& document = known_[index];
    run.path = document.path;
    run.name = document.name;
    run.depth = document.depth;
    return true;
}

bool LinkedDocumentWalk::StillAsVetted(const LinkedRun& run) const
{
    for (const std::size_t k : run.documents) {
        // The validated document is held to the schema stage's reading of it.
        if (k == 0) continue;
        const Known& document = known_[k];
        const std::optional<os::FileIdentity> identity = os::IdentityOfFile(document.path);
        const std::optional<os::FileStamp> stamp = os::StampOf(document.path);
        // An identity or stamp that is absent, then or now, counts as a change: without both there
        // is no proof that the file is the same.
        if (!identity || !document.identity || *identity != *document.identity) return false;
        if (!stamp || !document.stamp || *stamp != *document.stamp) return false;
    }
    return true;
}

std::vector<std::string> LinkedDocumentWalk::ReadablePaths(const LinkedRun& run) const
{
    std::vector<std::string> paths;
    paths.reserve(run.documents.size());
    for (const std::size_t k : run.documents) paths.push_back(known_[k].path);
    return paths;
}

// With a limit of 1, a validated document with two entries for the same file, the second with a
// wrong QPId, gives "depth:0:1 ok=1 qpid=1", then " #1=" and the URI once. Entries past the limits
// get no token at all.
std::string LinkedDocumentWalk::ListFor(std::size_t index, std::vector<std::size_t>& documents)
{
    // Copied: vetting adds to known_, which may move its elements.
    const Known from = known_[index];
    std::string list = "depth:" + std::to_string(from.depth) + ":" + std::to_string(maxDepth_);
    std::vector<std::size_t> used;
    const std::vector<ExternalEntry>& entries = from.references.Entries();
    const std::size_t followed = std::min(entries.size(), kMaxLinkedEntries);
    // The list is one argument of the tool: an entry is followed only
    // while whatever it could add still fits, so the tool always starts.
    std::size_t bytes = list.size();
    std::vector<bool> counted;
    for (std::size_t i = 0; i < followed && bytes + kLongestEntryBytes <= os::kMaxListArgumentBytes; ++i) {
        // EntryToken adds to used only when the entry leads to a vetted document, so growth here
        // means a URI will follow in the list.
        const std::size_t before = used.size();
        const std::string token = EntryToken(from, entries[i], used);
        list += " " + token;
        bytes += 1 + token.size();
        if (used.size() > before) {
            const std::size_t k = used.back();
            if (counted.size() <= k) counted.resize(k + 1, false);
            // The URI is charged at its first use only, as the list names it once. The 3 stands
            // for the blank, "#" and "=", so bytes matches the final length of the list.
            if (!counted[k]) {
                counted[k] = true;
                bytes += 3 + std::to_string(k).size() + FileUri(known_[k].path).size();
            }
        }
    }
    // Several entries may have added the same number; sorting brings equal ones together, since
    // unique drops only neighbours.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (const std::size_t k : used) list += " #" + std::to_string(k) + "=" + FileUri(known_[k].path);
    documents = used;
    return list;
}

std::string LinkedDocumentWalk::EntryToken(const Known& from, const ExternalEntry& entry,
                                           std::vector<std::size_t>& used)
{
    // Comes first, so that at the limit no path is looked up and no file opened. With a limit of
    // 1, entries of document 0 are followed and those of a document at depth 1 are not.
    if (from.depth >= maxDepth_) return Token(LinkStatus::DepthLimit);
    if (!entry.hasUri) return Token(LinkStatus::NoUri);
    const LinkTarget target = ResolveLink(entry.uri, FolderOf(from.path), root_);
    if (target.status != LinkStatus::Vetted) return Token(target.status);
    const std::optional<os::FileIdentity> identity = os::IdentityOfFile(target.path);
    std::size_t k = 0;
    for (; k < known_.size(); ++k) {
        const Known& seen = known_[k];
        // The identity catches one file under two names, such as hard links, which have different
        // real paths. The search covers document 0 and those that failed vetting.
        if (seen.path == target.path || (identity && seen.identity && *seen.identity == *identity)) break;
    }
    if (k == known_.size()) {
        // Only a file not met before counts against the cap, and it counts even if its vetting
        // fails; entries for known documents still resolve once the cap is reached.
        if (opened_ >= kMaxLinkedDocuments) return Token(LinkStatus::TooManyDocuments);
        ++opened_;
        const std::optional<os::FileStamp> before = os::StampOf(target.path);
        VettedDocument vetted = VetLinkedDocument(target.path);
        // A file that changed while it was read was not read as one file.
        if (vetted.outcome == VetOutcome::Vetted &&
            (!before || before != os::StampOf(target.path) || !vetted.identity || vetted.identity != identity))
            vetted.outcome = VetOutcome::NotReadToTheEnd;
        Known document;
        document.path = target.path;
        document.name = NameBelow(target.path, root_);
        document.depth = from.depth + 1;
        document.vetting = StatusOf(vetted.outcome);
        document.references = std::move(vetted.references);
        // The identity seen by the vetting is preferred over the one looked up by path. The stamp
        // is the one taken before the reading, which a vetted document still had afterwards;
        // StillAsVetted compares with both.
        document.identity = vetted.identity ? vetted.identity : identity;
        document.stamp = before;
        known_.push_back(std::move(document));
    }
    Known& document = known_[k];
    // A failed document stays in known_, so later entries for it get the same token without
    // another reading.
    if (document.vetting != LinkStatus::Vetted) return Token(document.vetting);
    // Done before the QPId is compared, so a mismatched document still has its number and URI in
    // the list. It is not queued, though; a later entry with the right QPId can still queue it.
    used.push_back(k);
    if (!SameQPId(entry.qpid, document.references.DocumentQPId()))
        return std::string(Token(LinkStatus::QPIdMismatch)) + "=" + std::to_string(k);
    if (!document.queued) {
        // Keeps it to one run however many entries match. Its depth stays that of the entry that
        // first reached it.
        document.queued = true;
        queue_.push_back(k);
    }
    return std::string(Token(LinkStatus::Vetted)) + "=" + std::to_string(k);
}

}  // namespace QIFValidation
