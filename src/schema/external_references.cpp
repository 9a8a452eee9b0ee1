#include "schema/external_references.h"

namespace QIFValidation {
namespace {

constexpr char16_t kQifNamespace[] = u"http://qifstandards.org/xsd/qif3";

bool Is(const XMLCh* text, const char16_t* expected)
{
    return text &&
           std::char_traits<char16_t>::compare(text, expected, std::char_traits<char16_t>::length(expected)) ==
               0 &&
           text[std::char_traits<char16_t>::length(expected)] == 0;
}

}  // namespace

void ExternalReferences::Start(const XMLCh* uri, const XMLCh* localname)
{
    ++depth_;
    capture_ = Capture::None;
    // Only the first four levels name what is gathered; anything deeper
    // costs one comparison.
    if (depth_ > 4 || !Is(uri, kQifNamespace)) return;
    if (depth_ == 1) {
        qifRoot_ = Is(localname, u"QIFDocument");
        return;
    }
    if (!qifRoot_) return;
    if (depth_ == 2) {
        inReferences_ = Is(localname, u"ExternalQIFReferences");
        if (!seenDocumentQPId_ && Is(localname, u"QPId")) {
            seenDocumentQPId_ = true;
            capture_ = Capture::DocumentQPId;
        }
    } else if (depth_ == 3) {
        inEntry_ = inReferences_ && Is(localname, u"ExternalQIFDocument");
        if (inEntry_) {
            entries_.emplace_back();
            entryHasQPId_ = false;
        }
    } else if (inEntry_) {
        ExternalEntry& entry = entries_.back();
        if (!entry.hasUri && Is(localname, u"URI")) {
            // Set even if the element turns out empty, so a later URI in the same entry is not
            // taken instead.
            entry.hasUri = true;
            capture_ = Capture::EntryUri;
        } else if (!entryHasQPId_ && Is(localname, u"QPId")) {
            entryHasQPId_ = true;
            capture_ = Capture::EntryQPId;
        }
    }
}

void ExternalReferences::End()
{
    // depth_ is still that of the closing element here, so these tests must precede the decrement.
    if (depth_ == 2) inReferences_ = false;
    if (depth_ == 3) inEntry_ = false;
    if (depth_ > 0) --depth_;
    capture_ = Capture::None;
}

void ExternalReferences::Text(const XMLCh* chars, XMLSize_t length)
{
    if (!chars) return;
    switch (capture_) {
    case Capture::None: return;
    // The parser may deliver one text in several pieces, hence append.
    case Capture::DocumentQPId: documentQPId_.append(chars, length); return;
    case Capture::EntryUri: entries_.back().uri.append(chars, length); return;
    case Capture::EntryQPId: entries_.back().qpid.append(chars, length); return;
    }
}

}  // namespace QIFValidation
