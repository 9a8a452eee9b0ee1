// Owning a system resource, so that it is closed on every way out: a file
// descriptor (UniqueFd) or, on Windows, a handle (UniqueHandle). One type
// for both, told apart by what "none" is and how the resource is closed.
#ifndef ORVEL_OS_UNIQUE_HANDLE_H
#define ORVEL_OS_UNIQUE_HANDLE_H

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include "os/windows_api.h"
#else
#include <unistd.h>
#endif

namespace QIFValidation::os {

template <typename Traits>
class UniqueResource {
public:
    using Value = typename Traits::Value;

    UniqueResource() = default;
    explicit UniqueResource(Value value) noexcept : value_(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Value get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return Traits::IsValid(value_); }
    Value release() noexcept
    {
        const Value value = value_;
        value_ = Traits::None();
        return value;
    }
    // The close's own result is not looked at: callers that need it (for
    // some targets the last bytes fail only when the file is closed) use
    // close().
    void reset(Value value = Traits::None()) noexcept
    {
        if (Traits::IsValid(value_)) Traits::Close(value_);
        value_ = value;
    }
    // For a call that hands the resource back through a pointer: closes
    // what is held and gives the place to write the new one.
    Value* out() noexcept
    {
        reset();
        return &value_;
    }
    // Closes now; false (errno set) when the close itself failed.
    bool close() noexcept
    {
        const Value value = release();
        return !Traits::IsValid(value) || Traits::Close(value);
    }

private:
    Value value_ = Traits::None();
};

struct FdTraits {
    using Value = int;
    static constexpr int None() noexcept { return -1; }
    static bool IsValid(int fd) noexcept { return fd >= 0; }
    // Not retried on EINTR: on Linux the descriptor is gone whatever close()
    // returns (and its bytes were handed over), and a retry could close a
    // descriptor that another thread has just been given.
    static bool Close(int fd) noexcept
    {
#if defined(_WIN32)
        return ::_close(fd) == 0;
#else
        return ::close(fd) == 0 || errno == EINTR;
#endif
    }
};
using UniqueFd = UniqueResource<FdTraits>;

#if defined(_WIN32)
struct HandleTraits {
    using Value = HANDLE;
    static Value None() noexcept { return nullptr; }
    // Some calls fail with a null handle, others with INVALID_HANDLE_VALUE.
    static bool IsValid(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE handle) noexcept { return ::CloseHandle(handle) != 0; }
};
using UniqueHandle = UniqueResource<HandleTraits>;

// An inheritable duplicate of `original` for a child process, or none when
// there is nothing to copy (a GUI host without a console has no standard
// handles) or the system refuses.
UniqueHandle InheritableCopy(HANDLE original);
#endif

}  // namespace QIFValidation::os

#endif
