// XML events kept for later: a part of the report that must wait for what
// comes before it, or for a decision about it, is held as events (not as a
// tree, and not as bytes, whose layout depends on what precedes them).
#ifndef ORVEL_REPORT_XML_EVENT_LOG_H
#define ORVEL_REPORT_XML_EVENT_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "report/xml_events.h"

namespace QIFValidation {

class XmlEventLog : public XmlEventSink {
public:
    void StartElement(std::u16string_view name, const XmlAttributes& attributes) override;
    void EndElement() override;
    void Text(std::u16string_view text) override;
    void Cdata(std::u16string_view text) override;
    void Comment(std::u16string_view text) override;
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override;

    bool Empty() const { return units_.empty(); }
    std::size_t Events() const { return events_; }
    void Clear();
    // Hands every event to `sink`, in order; `keepGoing` is asked before
    // each one and ends the replay early when it says no. False then.
    template <typename KeepGoing>
    bool ReplayInto(XmlEventSink& sink, KeepGoing keepGoing) const;
    void ReplayInto(XmlEventSink& sink) const
    {
        ReplayInto(sink, [] { return true; });
    }

private:
    enum Kind : char16_t { kStart, kEnd, kText, kCdata, kComment, kProcessingInstruction };
    void PutCount(std::uint64_t count);
    std::uint64_t TakeCount(std::size_t& at) const;
    void Put(std::u16string_view text);
    std::u16string_view Take(std::size_t& at) const;
    bool ReplayOne(XmlEventSink& sink, std::size_t& at) const;

    // One unit of kind, then each string as its length (four units, most
    // significant first) and its units; a start tag's attribute count the
    // same way.
    std::u16string units_;
    std::size_t events_ = 0;
};

template <typename KeepGoing>
bool XmlEventLog::ReplayInto(XmlEventSink& sink, KeepGoing keepGoing) const
{
    std::size_t at = 0;
    while (at < units_.size()) {
        if (!keepGoing()) return false;
        ReplayOne(sink, at);
    }
    return true;
}

}  // namespace QIFValidation

#endif
