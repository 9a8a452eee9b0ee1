// Which children of the rule-check tool's CheckQuality element stay out of
// the report.
#ifndef ORVEL_RULECHECK_QUALITY_FILTER_H
#define ORVEL_RULECHECK_QUALITY_FILTER_H

#include <string>
#include <string_view>

namespace QIFValidation {

// Tells, while a child element of CheckQuality streams past, whether it is
// a free-edge finding: an element named exactly "Error" that holds exactly
// one descendant element named "Report" (at any depth) whose text (all its
// text and CDATA, at any depth) contains "Free edge (G-SH-FR):". Free edges
// are reported for every open shell and would drown the other findings.
class FreeEdgeWatch {
public:
    // The child element starts.
    void Begin(std::u16string_view name);
    // An element starts or ends `depth` levels below the child (1: the
    // child's own children).
    void StartChild(std::u16string_view name, unsigned depth);
    void EndChild(unsigned depth);
    // A text node or CDATA section below the child.
    void AddText(std::u16string_view text);
    // After the child's end.
    bool IsFreeEdge() const;

private:
    bool isError_ = false;
    unsigned reports_ = 0;
    unsigned reportDepth_ = 0;  // 0: not inside the first Report
    std::u16string text_;
};

// True for a text node that is empty or holds only tab, line feed, vertical
// tab, form feed, carriage return and blank: the indentation of the tool's
// output, which the report lays out anew.
bool IsBlankText(std::u16string_view text);

}  // namespace QIFValidation

#endif
