#include "schema/file_input_source.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace QIFValidation {

XMLSize_t FileInputStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead)
{
    const long long n = file_.Read(toFill, maxToRead);
    if (n < 0) {
        // A read error must not look like the end of the document.
        ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotReadFromFile);
    }
    position_ += static_cast<XMLFilePos>(n);
    return static_cast<XMLSize_t>(n);
}

FileInputSource::FileInputSource(std::string path, const std::u16string& systemId)
    : path_(std::move(path))
{
    setSystemId(systemId.c_str());
}

BinInputStream* FileInputSource::makeStream() const
{
    os::InputFile file(path_);
    if (!file.IsOpen()) return nullptr;
    // The parser takes ownership of the stream it asked for.
    return new (getMemoryManager()) FileInputStream(std::move(file));
}

}  // namespace QIFValidation
