// An input source that reads a file through the OS layer, so that a path
// with any bytes opens whatever the process locale is.
#ifndef ORVEL_SCHEMA_FILE_INPUT_SOURCE_H
#define ORVEL_SCHEMA_FILE_INPUT_SOURCE_H

#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "os/input_file.h"

namespace QIFValidation {

class FileInputStream : public xercesc::BinInputStream {
public:
    explicit FileInputStream(os::InputFile file) : file_(std::move(file)) {}
    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

private:
    os::InputFile file_;
    XMLFilePos position_ = 0;
};

class FileInputSource : public xercesc::InputSource {
public:
    // `systemId` is the name the parser reports and resolves relative
    // references against; `path` is what is opened.
    FileInputSource(std::string path, const std::u16string& systemId);
    // Null when the file cannot be opened: the parser then reports that the
    // source could not be opened, naming the system identifier.
    xercesc::BinInputStream* makeStream() const override;

private:
    std::string path_;
};

}  // namespace QIFValidation

#endif
