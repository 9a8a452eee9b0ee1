/*
 * Keeps a copy of what is written to std::cout while a LibraryOutputCopy lives, and still passes
 * it on to the stream's former buffer.
 */
#include "library_output.h"

#include <algorithm>
#include <iostream>

namespace qifvalidate {

void CopyingStreambuf::Keep(const char* bytes, std::size_t count)
{
    // Past the limit, further bytes are dropped from the copy alone; the callers still forward
    // them.
    if (copy_.size() >= kMaxKeptLibraryOutput) return;
    copy_.append(bytes, std::min(count, kMaxKeptLibraryOutput - copy_.size()));
}

CopyingStreambuf::int_type CopyingStreambuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    Keep(&byte, 1);
    return target_ ? target_->sputc(byte) : c;
}

std::streamsize CopyingStreambuf::xsputn(const char* bytes, std::streamsize count)
{
    if (count > 0) Keep(bytes, static_cast<std::size_t>(count));
    return target_ ? target_->sputn(bytes, count) : count;
}

int CopyingStreambuf::sync() { return target_ ? target_->pubsync() : 0; }

LibraryOutputCopy::LibraryOutputCopy() : previous_(std::cout.rdbuf()), buffer_(previous_)
{
    std::cout.rdbuf(&buffer_);
}

// Flushes while the copying buffer is still installed, then puts the old one back before buffer_
// is destroyed. Nested copies must end in reverse order.
LibraryOutputCopy::~LibraryOutputCopy()
{
    std::cout.flush();
    std::cout.rdbuf(previous_);
}

}  // namespace qifvalidate
