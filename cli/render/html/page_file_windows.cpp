#include "page_file.h"

#include "os/windows_api.h"

#include <atomic>
#include <chrono>

#include "os/wide_path.h"

namespace qifvalidate {

namespace {

std::wstring PrivateName(const std::wstring& target)
{
    static std::atomic<unsigned long> serial{0};
    const auto clock =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(clock % 1000000007ULL) + L"-" + std::to_wstring(++serial) + L".tmp";
}

}  // namespace

bool WritePageFile(const std::string& path, const std::string& page, const std::function<bool()>& refused,
                   std::string& error)
{
    const std::wstring target = QIFValidation::os::FileApiPath(path);
    if (target.empty()) {
        error = "cannot write " + path;
        return false;
    }
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = PrivateName(target);
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot write " + path;
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < page.size();) {
        const std::size_t left = page.size() - done;
        DWORD n = 0;
        written = ::WriteFile(file, page.data() + done, left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left),
                              &n, nullptr) &&
                  n > 0;
        done += n;
    }
    const bool closed = ::CloseHandle(file) != 0;
    if (!written || !closed) {
        ::DeleteFileW(temporary.c_str());
        error = "writing " + path + " failed";
        return false;
    }
    if (refused() || !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileW(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace qifvalidate
