// The report as a sequence of XML events: what the writers take and what
// readers of the rule-check tool's output give, so that no part of the
// report needs to be a tree.
#ifndef ORVEL_REPORT_XML_EVENTS_H
#define ORVEL_REPORT_XML_EVENTS_H

#include <string>
#include <string_view>
#include <vector>

namespace QIFValidation {

struct XmlAttribute {
    std::u16string name;
    std::u16string value;
};

// An element's attributes in the order the XML library's tree keeps them:
// sorted by name (16-bit units compared as numbers), each name once.
// Set() adds a name in its place or replaces the value of one already there.
class XmlAttributes {
public:
    void Set(std::u16string_view name, std::u16string_view value);
    // Empty when the name is absent.
    std::u16string_view Get(std::u16string_view name) const;
    const std::vector<XmlAttribute>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

private:
    std::vector<XmlAttribute> items_;
};

// Receives one document's content, node by node. Text is a whole text node:
// two calls in a row are two nodes.
class XmlEventSink {
public:
    virtual ~XmlEventSink() = default;
    virtual void StartElement(std::u16string_view name, const XmlAttributes& attributes) = 0;
    virtual void EndElement() = 0;
    virtual void Text(std::u16string_view text) = 0;
    virtual void Cdata(std::u16string_view text) = 0;
    virtual void Comment(std::u16string_view text) = 0;
    virtual void ProcessingInstruction(std::u16string_view target, std::u16string_view data) = 0;
};

}  // namespace QIFValidation

#endif
