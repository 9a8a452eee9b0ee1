#include "batch_walk.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace qifvalidate::walk {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

Facts FactsOf(const std::string& path)
{
    Facts facts;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        facts.error = errno;
        return facts;
    }
    facts.folder = S_ISDIR(st.st_mode);
    facts.regular = S_ISREG(st.st_mode);
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return facts;
}

int ListFolder(const std::string& path, std::vector<Entry>& entries)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return errno;
    errno = 0;
    while (const dirent* found = ::readdir(dir.get())) {
        const std::string name = found->d_name;
        if (name != "." && name != "..") entries.push_back({name, EntryKind::Other, 0});
        errno = 0;
    }
    if (errno != 0) return errno;
    dir.reset();
    for (Entry& entry : entries) {
        struct stat st;
        if (::lstat(Joined(path, entry.name).c_str(), &st) != 0) {
            entry.kind = EntryKind::Unreadable;
            entry.error = errno;
        } else if (S_ISDIR(st.st_mode)) {
            entry.kind = EntryKind::Folder;
        } else if (S_ISLNK(st.st_mode)) {
            entry.kind = EntryKind::Link;
        }
    }
    return 0;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string ComparablePath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace qifvalidate::walk
