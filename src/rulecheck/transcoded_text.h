// Owner of a string that the XML library transcoded to the local code page.
#ifndef ORVEL_RULECHECK_TRANSCODED_TEXT_H
#define ORVEL_RULECHECK_TRANSCODED_TEXT_H

#include <xercesc/util/XMLString.hpp>

namespace QIFValidation {

// The library allocates the converted text with its own memory manager, so
// it must go back through XMLString::release, never free or delete.
class TranscodedText {
public:
    explicit TranscodedText(const XMLCh* text) : text_(text ? xercesc::XMLString::transcode(text) : nullptr) {}
    ~TranscodedText() { xercesc::XMLString::release(&text_); }
    TranscodedText(const TranscodedText&) = delete;
    TranscodedText& operator=(const TranscodedText&) = delete;

    const char* c_str() const noexcept { return text_ ? text_ : ""; }

private:
    char* text_;
};

}  // namespace QIFValidation

#endif
