#include "batch_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "os/wide_path.h"
#include "windows_support.h"

namespace qifvalidate {

namespace {

constexpr const char* kReportSuffix = ".xml";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Joined(const std::string& folder, const std::string& name)
{
    // Both separators are accepted at the end, so "C:\" and "data/" get no second one.
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

struct FindCloser {
    void operator()(HANDLE find) const { ::FindClose(find); }
};

// What a name leads to, links followed, with its identity and size.
struct Facts {
    // An errno value, 0 when the path could be opened. With no error, `folder` and `regular` may
    // still both be false, which callers read as "not a regular file".
    int error = 0;
    bool folder = false;
    bool regular = false;
    std::uint64_t size = 0;
    FileIdentity identity;
};

Facts FactsOf(const std::string& path)
{
    Facts facts;
    const std::wstring wide = WideName(path);
    const UniqueHandle handle(wide.empty() ? INVALID_HANDLE_VALUE
                                     : ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        facts.error = wide.empty() ? EINVAL : LastErrno();
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle.get(), &info))
        return facts;  // a device or a pipe: neither folder nor regular
    facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.identity = {info.dwVolumeSerialNumber,
                      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return facts;
}

// The final path of what `path` leads to, links followed, in a form that
// compares with another (c:\a\b: ASCII letters lower-cased, without the
// \\?\ prefix); "" when it cannot be found.
std::string ComparablePath(const std::string& path)
{
    const std::wstring wide = WideName(path);
    if (wide.empty()) return {};
    const UniqueHandle handle(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return {};
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(handle.get(), &resolved[0], static_cast<DWORD>(resolved.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < resolved.size()) {
            resolved.resize(length);
            break;
        }
        resolved.resize(length + 1);
    }
    std::string narrow = QIFValidation::os::NarrowToUtf8(resolved);
    if (narrow.compare(0, 4, "\\\\?\\") == 0) narrow.erase(0, 4);
    for (char& c : narrow) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '/') c = '\\';
    }
    while (narrow.size() > 3 && narrow.back() == '\\') narrow.pop_back();
    return narrow;
}

bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder.empty()) return false;
    const bool root = folder.back() == '\\';  // a drive's root
    return path.compare(0, folder.size(), folder) == 0 &&
           (root || path.size() == folder.size() || path[folder.size()] == '\\');
}

constexpr const char* kOutsideNote = ": a link that leads outside the input folders (see --follow-symlinks)";

class Search {
public:
    Search(const std::vector<std::string>& operands, bool followLinksOutside) : followLinksOutside_(followLinksOutside)
    {
        if (followLinksOutside_) return;
        for (const std::string& operand : operands) {
            if (!FactsOf(operand).folder) continue;
            const std::string real = ComparablePath(operand);
            if (!real.empty()) roots_.push_back(real);
        }
    }

    FoundInputs found;

    void Operand(const std::string& operand)
    {
        const Facts facts = FactsOf(operand);
        if (facts.error) {
            Fail(operand, std::strerror(facts.error));
            return;
        }
        if (facts.folder) {
            Folder(operand, "", 0);
            return;
        }
        // Named on the command line: the user asked for exactly this file,
        // so anything that is not a regular file fails rather than being
        // passed over.
        if (!facts.regular) {
            Fail(operand, "not a regular file");
            return;
        }
        Add(operand, LastComponent(operand), facts);
    }

private:
    const bool followLinksOutside_;
    std::vector<std::string> roots_;  // the folder operands, links followed
    std::set<std::pair<unsigned long long, unsigned long long>> seen_;

    bool InsideTheInputs(const std::string& path) const
    {
        if (followLinksOutside_) return true;
        const std::string real = ComparablePath(path);
        if (real.empty()) return false;
        for (const std::string& root : roots_)
            if (IsInside(real, root)) return true;
        return false;
    }

    std::vector<std::pair<FileIdentity, std::string>> firstNames_;

    void Fail(const std::string& path, const std::string& reason) { found.failures.push_back({path, reason}); }
    void Note(const std::string& line) { found.notes.push_back(line); }

    void Add(const std::string& path, const std::string& relative, const Facts& facts)
    {
        if (!seen_.insert({facts.identity.volume, facts.identity.file}).second) {
            for (const auto& [known, name] : firstNames_)
                if (known == facts.identity)
                    Note(Quoted(path) + " is the same file as " + Quoted(name) + "; validated once");
            return;
        }
        firstNames_.push_back({facts.identity, path});
        found.inputs.push_back({path, relative + kReportSuffix, facts.size, facts.identity});
    }

    void Folder(const std::string& path, const std::string& relative, int depth)
    {
        struct Entry {
            std::string name;
            DWORD attributes;
        };
        std::vector<Entry> entries;
        const std::wstring pattern = WideName(Joined(path, "*"));
        WIN32_FIND_DATAW data;
        const HANDLE first = pattern.empty() ? INVALID_HANDLE_VALUE : ::FindFirstFileW(pattern.c_str(), &data);
        if (first == INVALID_HANDLE_VALUE) {
            // An empty folder still has "." and ".."; only a drive's root
            // may have nothing at all.
            if (!pattern.empty() && ::GetLastError() == ERROR_FILE_NOT_FOUND) return;
            Fail(path, std::string("cannot read the folder: ") + std::strerror(pattern.empty() ? EINVAL : LastErrno()));
            return;
        }
        const std::unique_ptr<void, FindCloser> find(first);
        do {
            const std::string name = QIFValidation::os::NarrowToUtf8(data.cFileName);
            if (name != "." && name != "..") entries.push_back({name, data.dwFileAttributes});
        } while (::FindNextFileW(first, &data));
        if (::GetLastError() != ERROR_NO_MORE_FILES) {
            Fail(path, std::string("cannot read the folder: ") + std::strerror(LastErrno()));
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

        for (const Entry& entry : entries) {
            const std::string entryPath = Joined(path, entry.name);
            const std::string entryRelative = relative.empty() ? entry.name : relative + "/" + entry.name;
            const bool isFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // A symbolic link or junction is never followed into a folder
            // (a loop could trap the search); a link to a file counts.
            if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                if (isFolder) {
                    Note("skipped " + Quoted(entryPath) + ": a link to a folder is not followed");
                    continue;
                }
                if (!HasQifExtension(entry.name)) continue;
                const Facts facts = FactsOf(entryPath);
                if (facts.error)
                    Note("skipped " + Quoted(entryPath) + ": " + std::strerror(facts.error));
                else if (facts.folder)
                    Note("skipped " + Quoted(entryPath) + ": a link to a folder is not followed");
                else if (!InsideTheInputs(entryPath))
                    Note("skipped " + Quoted(entryPath) + kOutsideNote);
                else if (facts.regular)
                    Add(entryPath, entryRelative, facts);
                else
                    Note("skipped " + Quoted(entryPath) + ": not a regular file");
                continue;
            }
            if (isFolder) {
                if (depth + 1 > kMaxFolderDepth)
                    Fail(entryPath, "more than " + std::to_string(kMaxFolderDepth) + " folders deep; not searched");
                else
                    Folder(entryPath, entryRelative, depth + 1);
                continue;
            }
            if (!HasQifExtension(entry.name)) continue;
            const Facts facts = FactsOf(entryPath);
            if (facts.error)
                Fail(entryPath, std::strerror(facts.error));
            else if (facts.regular)
                Add(entryPath, entryRelative, facts);
            else
                Note("skipped " + Quoted(entryPath) + ": not a regular file");
        }
    }
};

}  // namespace

FoundInputs FindInputs(const std::vector<std::string>& operands, bool followLinksOutside)
{
    Search search(operands, followLinksOutside);
    for (const std::string& operand : operands) search.Operand(operand);
    return std::move(search.found);
}

}  // namespace qifvalidate
