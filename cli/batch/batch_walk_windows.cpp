#include "batch_walk.h"

#include <cerrno>
#include <memory>

#include "os/wide_path.h"
#include "windows_support.h"

namespace qifvalidate::walk {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct FindCloser {
    void operator()(HANDLE find) const { ::FindClose(find); }
};

}  // namespace

Facts FactsOf(const std::string& path)
{
    Facts facts;
    const std::wstring wide = WideName(path);
    const UniqueHandle handle(wide.empty()
                                  ? INVALID_HANDLE_VALUE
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

int ListFolder(const std::string& path, std::vector<Entry>& entries)
{
    const std::wstring pattern = WideName(Joined(path, "*"));
    WIN32_FIND_DATAW data;
    const HANDLE first = pattern.empty() ? INVALID_HANDLE_VALUE : ::FindFirstFileW(pattern.c_str(), &data);
    if (first == INVALID_HANDLE_VALUE) {
        // An empty folder still has "." and ".."; only a drive's root
        // may have nothing at all.
        if (!pattern.empty() && ::GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
        return pattern.empty() ? EINVAL : LastErrno();
    }
    const std::unique_ptr<void, FindCloser> find(first);
    do {
        const std::string name = QIFValidation::os::NarrowToUtf8(data.cFileName);
        if (name == "." || name == "..") continue;
        const DWORD attributes = data.dwFileAttributes;
        const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        EntryKind kind = isFolder ? EntryKind::Folder : EntryKind::Other;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) kind = isFolder ? EntryKind::LinkedFolder : EntryKind::Link;
        entries.push_back({name, kind, 0});
    } while (::FindNextFileW(first, &data));
    if (::GetLastError() != ERROR_NO_MORE_FILES) return LastErrno();
    return 0;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

// c:\a\b: ASCII letters lower-cased, without the \\?\ prefix.
std::string ComparablePath(const std::string& path)
{
    const std::wstring wide = WideName(path);
    if (wide.empty()) return {};
    const UniqueHandle handle(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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

}  // namespace qifvalidate::walk
