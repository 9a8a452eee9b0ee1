#include "schema/file_input_source.h"

#include "schema/document_limits.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace QIFValidation {

XMLSize_t FileInputStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead)
{
    if (guard_ && guard_->Tripped()) {
        // The parser has had every byte before the place; now it stops.
        DocumentLimitReached limit;
        limit.message = TooManyAttributesMessage();
        limit.line = guard_->Line();
        limit.column = guard_->Column();
        throw limit;
    }
    const long long n = file_.Read(toFill, maxToRead);
    if (n < 0) {
        // A read error must not look like the end of the document.
        ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotReadFromFile);
    }
    std::size_t delivered = static_cast<std::size_t>(n);
    if (guard_) {
        delivered = guard_->Scan(toFill, delivered);
        if (guard_->Tripped() && delivered == 0) return readBytes(toFill, maxToRead);
    }
    position_ += static_cast<XMLFilePos>(delivered);
    return static_cast<XMLSize_t>(delivered);
}

FileInputSource::FileInputSource(std::string path, const std::u16string& systemId, std::size_t guardAttributes)
    : path_(std::move(path)), guardAttributes_(guardAttributes)
{
    setSystemId(systemId.c_str());
}

BinInputStream* FileInputSource::makeStream() const
{
    os::InputFile file(path_);
    if (!file.IsOpen()) return nullptr;
    openedFile_ = file.Identity();
    // The parser takes ownership of the stream it asked for.
    std::unique_ptr<StartTagGuard> guard;
    if (guardAttributes_ > 0) guard = std::make_unique<StartTagGuard>(guardAttributes_);
    return new (getMemoryManager()) FileInputStream(std::move(file), std::move(guard));
}

}  // namespace QIFValidation
