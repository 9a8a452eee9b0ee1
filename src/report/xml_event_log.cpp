#include "report/xml_event_log.h"

namespace QIFValidation {

void XmlEventLog::PutCount(std::uint64_t count)
{
    for (int shift = 48; shift >= 0; shift -= 16)
        units_.push_back(static_cast<char16_t>((count >> shift) & 0xFFFF));
}

std::uint64_t XmlEventLog::TakeCount(std::size_t& at) const
{
    std::uint64_t count = 0;
    for (int i = 0; i < 4; ++i) count = (count << 16) | units_[at++];
    return count;
}

void XmlEventLog::Put(std::u16string_view text)
{
    PutCount(text.size());
    units_.append(text);
}

std::u16string_view XmlEventLog::Take(std::size_t& at) const
{
    const auto size = static_cast<std::size_t>(TakeCount(at));
    const std::u16string_view text(units_.data() + at, size);
    at += size;
    return text;
}

void XmlEventLog::StartElement(std::u16string_view name, const XmlAttributes& attributes)
{
    units_.push_back(kStart);
    Put(name);
    PutCount(attributes.Items().size());
    for (const XmlAttribute& attribute : attributes.Items()) {
        Put(attribute.name);
        Put(attribute.value);
    }
    ++events_;
}

void XmlEventLog::EndElement()
{
    units_.push_back(kEnd);
    ++events_;
}

void XmlEventLog::Text(std::u16string_view text)
{
    units_.push_back(kText);
    Put(text);
    ++events_;
}

void XmlEventLog::Cdata(std::u16string_view text)
{
    units_.push_back(kCdata);
    Put(text);
    ++events_;
}

void XmlEventLog::Comment(std::u16string_view text)
{
    units_.push_back(kComment);
    Put(text);
    ++events_;
}

void XmlEventLog::ProcessingInstruction(std::u16string_view target, std::u16string_view data)
{
    units_.push_back(kProcessingInstruction);
    Put(target);
    Put(data);
    ++events_;
}

void XmlEventLog::Clear()
{
    std::u16string().swap(units_);
    events_ = 0;
}

bool XmlEventLog::ReplayOne(XmlEventSink& sink, std::size_t& at) const
{
    const char16_t kind = units_[at++];
    switch (kind) {
    case kStart: {
        const std::u16string_view name = Take(at);
        const auto count = static_cast<std::size_t>(TakeCount(at));
        XmlAttributes attributes;
        for (std::size_t i = 0; i < count; ++i) {
            const std::u16string_view attributeName = Take(at);
            attributes.Set(attributeName, Take(at));
        }
        sink.StartElement(name, attributes);
        return true;
    }
    case kEnd: sink.EndElement(); return true;
    case kText: sink.Text(Take(at)); return true;
    case kCdata: sink.Cdata(Take(at)); return true;
    case kComment: sink.Comment(Take(at)); return true;
    case kProcessingInstruction: {
        const std::u16string_view target = Take(at);
        sink.ProcessingInstruction(target, Take(at));
        return true;
    }
    default: return false;
    }
}

}  // namespace QIFValidation
