#include "batch_inputs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace qifvalidate {

namespace {

constexpr const char* kReportSuffix = ".xml";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The path with every link resolved, or "" when it cannot be resolved.
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

constexpr const char* kOutsideNote = ": a link that leads outside the input folders (see --follow-symlinks)";

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

class Search {
public:
    Search(const std::vector<std::string>& operands, bool followLinksOutside) : followLinksOutside_(followLinksOutside)
    {
        if (followLinksOutside_) return;
        for (const std::string& operand : operands) {
            struct stat st;
            if (::stat(operand.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            const std::string real = RealPath(operand);
            if (!real.empty()) roots_.push_back(real);
        }
    }

    FoundInputs found;

    void Operand(const std::string& operand)
    {
        // stat follows links, so a link named as an operand is treated as its target, even when
        // that is a folder. Links met inside a folder go through Link instead.
        struct stat st;
        if (::stat(operand.c_str(), &st) != 0) {
            Fail(operand, std::strerror(errno));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            Folder(operand, "", 0);
            return;
        }
        // Named on the command line: the user asked for exactly this file,
        // so anything that is not a regular file fails rather than being
        // passed over.
        if (!S_ISREG(st.st_mode)) {
            Fail(operand, "not a regular file");
            return;
        }
        Add(operand, LastComponent(operand), st);
    }

private:
    const bool followLinksOutside_;
    std::vector<std::string> roots_;  // the folder operands, links resolved
    std::set<std::pair<unsigned long long, unsigned long long>> seen_;

    bool InsideTheInputs(const std::string& path) const
    {
        if (followLinksOutside_) return true;
        const std::string real = RealPath(path);
        if (real.empty()) return false;
        for (const std::string& root : roots_)
            if (IsInside(real, root)) return true;
        return false;
    }

    std::vector<std::pair<FileIdentity, std::string>> firstNames_;

    void Fail(const std::string& path, const std::string& reason) { found.failures.push_back({path, reason}); }
    void Note(const std::string& line) { found.notes.push_back(line); }

    void Add(const std::string& path, const std::string& relative, const struct stat& st)
    {
        const FileIdentity identity{static_cast<unsigned long long>(st.st_dev),
                                    static_cast<unsigned long long>(st.st_ino)};
        if (!seen_.insert({identity.volume, identity.file}).second) {
            for (const auto& [known, name] : firstNames_)
                if (known == identity) Note(Quoted(path) + " is the same file as " + Quoted(name) + "; validated once");
            return;
        }
        firstNames_.push_back({identity, path});
        found.inputs.push_back({path, relative + kReportSuffix, static_cast<std::uint64_t>(st.st_size), identity});
    }

    void Folder(const std::string& path, const std::string& relative, int depth)
    {
        std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
        if (!dir) {
            Fail(path, std::string("cannot read the folder: ") + std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared again before each further call because the work in between may set it.
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
            errno = 0;
        }
        if (errno != 0) {
            Fail(path, std::string("cannot read the folder: ") + std::strerror(errno));
            return;
        }
        // Closed before descending, so a deep tree does not hold one open descriptor per level.
        dir.reset();
        // readdir gives names in no set order; sorting makes the list, and which duplicate counts
        // as the first, repeatable.
        std::sort(names.begin(), names.end());

        for (const std::string& name : names) {
            const std::string entryPath = Joined(path, name);
            const std::string entryRelative = relative.empty() ? name : relative + "/" + name;
            struct stat st;
            if (::lstat(entryPath.c_str(), &st) != 0) {
                // An entry that cannot be examined matters only if its name marks it as a
                // document; others are passed over silently.
                if (HasQifExtension(name)) Fail(entryPath, std::strerror(errno));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                // The operand itself is depth 0, so a folder at exactly kMaxFolderDepth is still
                // searched and the next level down is reported as a failure.
                if (depth + 1 > kMaxFolderDepth)
                    Fail(entryPath, "more than " + std::to_string(kMaxFolderDepth) +
                                        " folders deep; not searched");
                else
                    Folder(entryPath, entryRelative, depth + 1);
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                Link(entryPath, entryRelative, name);
                continue;
            }
            if (!HasQifExtension(name)) continue;
            if (S_ISREG(st.st_mode))
                Add(entryPath, entryRelative, st);
            else
                Note("skipped " + Quoted(entryPath) + ": not a regular file");
        }
    }

    void Link(const std::string& path, const std::string& relative, const std::string& name)
    {
        struct stat target;
        if (::stat(path.c_str(), &target) != 0) {
            if (HasQifExtension(name)) Note("skipped " + Quoted(path) + ": " + std::strerror(errno));
            return;
        }
        if (S_ISDIR(target.st_mode)) {
            Note("skipped " + Quoted(path) + ": a link to a folder is not followed");
            return;
        }
        if (!HasQifExtension(name)) return;
        if (!InsideTheInputs(path)) {
            Note("skipped " + Quoted(path) + kOutsideNote);
            return;
        }
        if (S_ISREG(target.st_mode))
            Add(path, relative, target);
        else
            Note("skipped " + Quoted(path) + ": not a regular file");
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
