#include "os/spill_file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>

#include "os/unique_name.h"
#include "os/wide_path.h"
#include "os/windows_api.h"
#include "os/windows_errors.h"

namespace QIFValidation::os {
namespace {

std::wstring TemporaryFolder()
{
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH + 1) return L".";
    return std::wstring(buffer, length);
}

}  // namespace

SpillFile SpillFile::Create(const std::string& folder, int& error)
{
    std::wstring where = folder.empty() ? TemporaryFolder() : FileApiPath(folder);
    if (where.empty()) {
        error = EINVAL;
        return SpillFile();
    }
    if (where.back() != L'\\' && where.back() != L'/') where += L'\\';
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        const std::string part = UniqueNamePart();
        const std::wstring path = where + L".qif-output-" + std::wstring(part.begin(), part.end());
        // No sharing: no other process opens it while it is ours. Not
        // inheritable, and deleted when the handle closes, also when this
        // process is killed.
        const HANDLE handle =
            ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
            error = ErrnoFrom(failure);
            return SpillFile();
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
            error = EMFILE;
            return SpillFile();
        }
        return SpillFile(UniqueFd(fd));
    }
    error = EEXIST;
    return SpillFile();
}

bool SpillFile::Rewind() { return ::_lseeki64(fd_.get(), 0, SEEK_SET) == 0; }

}  // namespace QIFValidation::os
