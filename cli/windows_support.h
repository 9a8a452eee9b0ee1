// Windows only: what the CLI's *_windows.cpp files share. The system
// reports failures as its own error codes; the CLI's interfaces carry errno
// values (strerror words them), so the codes are mapped here.
#ifndef QIF_VALIDATE_WINDOWS_SUPPORT_H
#define QIF_VALIDATE_WINDOWS_SUPPORT_H

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace qifvalidate {

// The errno value closest to a system error code (EIO for the rest).
int ErrnoFrom(DWORD error);
// The same for GetLastError().
int LastErrno();

// The UTF-16 name for the file functions (the library's own conversion:
// long paths get the \\?\ form); empty, which opens nothing, for text that
// is not UTF-8.
std::wstring WideName(const std::string& utf8);

// Owns a handle; closed on every way out.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : handle_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Release() noexcept
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Reset(HANDLE handle = nullptr) noexcept
    {
        if (*this) ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// A name part that another run does not pick at the same moment: ten
// letters and digits from the process id, the clock and a counter.
std::string UniqueNamePart();

}  // namespace qifvalidate

#endif

#endif
