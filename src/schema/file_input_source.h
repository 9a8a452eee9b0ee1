// An input source that reads a file through the OS layer, so that a path
// with any bytes opens whatever the process locale is.
#ifndef ORVEL_SCHEMA_FILE_INPUT_SOURCE_H
#define ORVEL_SCHEMA_FILE_INPUT_SOURCE_H

#include <memory>
#include <optional>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "os/input_file.h"
#include "schema/start_tag_guard.h"

namespace QIFValidation {

class FileInputStream : public xercesc::BinInputStream {
public:
    // With a guard, the bytes pass it before the parser gets them; once it
    // trips, the next read throws DocumentLimitReached.
    FileInputStream(os::InputFile file, std::unique_ptr<StartTagGuard> guard)
        : file_(std::move(file)), guard_(std::move(guard))
    {}
    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

private:
    os::InputFile file_;
    std::unique_ptr<StartTagGuard> guard_;
    XMLFilePos position_ = 0;
};

class FileInputSource : public xercesc::InputSource {
public:
    // `systemId` is the name the parser reports and resolves relative
    // references against; `path` is what is opened.
    // `guardAttributes`: count the attributes of every start tag in the raw
    // bytes and stop past this many (0: no guard; for trusted files).
    FileInputSource(std::string path, const std::u16string& systemId, std::size_t guardAttributes = 0);
    // Null when the file cannot be opened: the parser then reports that the
    // source could not be opened, naming the system identifier.
    xercesc::BinInputStream* makeStream() const override;

    // The file the last stream read, once one was made.
    const std::optional<os::FileIdentity>& OpenedFile() const { return openedFile_; }

private:
    std::string path_;
    mutable std::optional<os::FileIdentity> openedFile_;
    std::size_t guardAttributes_;
};

}  // namespace QIFValidation

#endif
