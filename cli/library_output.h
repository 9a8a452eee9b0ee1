// A copy of what the library prints on standard output during a run.
//
// The library says why a run failed only there, in fixed words meant for
// hosts that look for them ("popen() failed!", "Broken output from
// xsltproc.exe", ...), some without a line ending. They still reach
// standard output unchanged and at once; the copy lets qif-validate add
// one line in a user's words on standard error.
#ifndef QIF_VALIDATE_LIBRARY_OUTPUT_H
#define QIF_VALIDATE_LIBRARY_OUTPUT_H

#include <cstddef>
#include <streambuf>
#include <string>

namespace qifvalidate {

// The most bytes of the library's output that are kept. Its failure
// messages are a few dozen bytes and come first; an "Exception: ..." of the
// XML library names at most a path and a reason.
inline constexpr std::size_t kMaxKeptLibraryOutput = 64 * 1024;

// Passes every byte on to `target` and keeps the first
// kMaxKeptLibraryOutput of them.
class CopyingStreambuf : public std::streambuf {
public:
    explicit CopyingStreambuf(std::streambuf* target) : target_(target) {}
    const std::string& Copy() const { return copy_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    void Keep(const char* bytes, std::size_t count);

    std::streambuf* target_;
    std::string copy_;
};

// Copies std::cout (the stream the library writes to: the C++ runtime is
// shared with it) while it lives.
class LibraryOutputCopy {
public:
    LibraryOutputCopy();
    ~LibraryOutputCopy();
    LibraryOutputCopy(const LibraryOutputCopy&) = delete;
    LibraryOutputCopy& operator=(const LibraryOutputCopy&) = delete;

    const std::string& Text() const { return buffer_.Copy(); }

private:
    std::streambuf* previous_;
    CopyingStreambuf buffer_;
};

}  // namespace qifvalidate

#endif
