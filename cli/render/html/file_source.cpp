#include "file_source.h"

#include <vector>

namespace qifvalidate::html {

namespace {

constexpr std::size_t kReadBlockBytes = 64 * 1024;

class TeeStream : public xercesc::BinInputStream {
public:
    explicit TeeStream(TeeFile& file) : file_(file) {}
    XMLFilePos curPos() const override { return file_.Position(); }
    XMLSize_t readBytes(XMLByte* toFill, XMLSize_t maxToRead) override { return file_.Read(toFill, maxToRead); }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    TeeFile& file_;
};

}  // namespace

TeeFile::TeeFile(const std::string& path, LineCapture* lines)
    : file_(std::fopen(path.c_str(), "rb")), lines_(lines)
{}

std::size_t TeeFile::Read(void* into, std::size_t size)
{
    if (!file_ || eof_) return 0;
    const std::size_t n = std::fread(into, 1, size, file_.get());
    if (n < size) {
        eof_ = true;
        if (std::ferror(file_.get())) failed_ = true;
    }
    if (lines_) lines_->Feed(static_cast<const char*>(into), n);
    position_ += n;
    return n;
}

void TeeFile::Drain()
{
    std::vector<char> block(kReadBlockBytes);
    while (Read(block.data(), block.size()) > 0) {
    }
}

TeeSource::TeeSource(TeeFile& file) : InputSource(u"document"), file_(file) {}

// The reader takes ownership of the stream it is handed, as its API says.
xercesc::BinInputStream* TeeSource::makeStream() const { return new TeeStream(file_); }

}  // namespace qifvalidate::html
