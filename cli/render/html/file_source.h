// A file read for the XML reader through stdio, so that any UTF-8 path
// opens whatever the process locale is (the library's own file opening goes
// through the local code page), with an optional line capture that sees
// every byte on its way.
#ifndef QIF_VALIDATE_HTML_FILE_SOURCE_H
#define QIF_VALIDATE_HTML_FILE_SOURCE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "line_capture.h"

namespace qifvalidate::html {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class TeeFile {
public:
    // `lines` may be null; it must outlive the object.
    TeeFile(const std::string& path, LineCapture* lines);
    bool Open() const { return file_ != nullptr; }
    bool Failed() const { return failed_; }
    std::size_t Read(void* into, std::size_t size);
    // The rest of the file for the line capture alone, after the reader
    // stopped early.
    void Drain();
    std::uint64_t Position() const { return position_; }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    LineCapture* lines_;
    bool eof_ = false;
    bool failed_ = false;
    std::uint64_t position_ = 0;
};

// The XML reader's view of a TeeFile; the file must outlive the parse.
class TeeSource : public xercesc::InputSource {
public:
    explicit TeeSource(TeeFile& file);
    xercesc::BinInputStream* makeStream() const override;

private:
    TeeFile& file_;
};

}  // namespace qifvalidate::html

#endif
