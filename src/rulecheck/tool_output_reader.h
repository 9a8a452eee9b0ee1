// Reads the rule-check tool's output as a stream and hands the content of
// its three result elements (CheckFormat, CheckQuality, CheckSemantic) to
// captures, without building a tree.
#ifndef ORVEL_RULECHECK_TOOL_OUTPUT_READER_H
#define ORVEL_RULECHECK_TOOL_OUTPUT_READER_H

#include <array>
#include <string>

#include "report/xml_events.h"
#include "results/run_failure.h"
#include "rulecheck/rule_check_deadline.h"
#include "rulecheck/tool_output.h"

namespace QIFValidation {

// Receives one result element: its own attributes, then (as XmlEventSink)
// everything below it, then its end. Text arrives as whole text nodes, as
// the XML library's tree would hold them.
class ResultCapture : public XmlEventSink {
public:
    virtual void Begin(std::u16string_view name, const XmlAttributes& attributes) = 0;
    virtual void End() = 0;
};

enum class ToolOutputRead {
    Whole,         // one well-formed document with one of each result element
    PastDeadline,  // nothing was noted
    Failed,        // why was noted
};

// Parses `output` (freed, or its spill file closed, once parsed) piece by
// piece, looking at the
// deadline between the pieces. The result elements are looked for anywhere
// below the root; the first of each name goes to its capture (format,
// quality, semantic), also when one lies inside another. The output has no
// document ("No document"), no root element ("No root node"), is not one
// well-formed document, or lacks exactly one of each result element
// ("Broken output"), or its spill file cannot be read to its end (also
// "Broken output"): Failed, after noting so. Whatever the output names
// outside itself (an external DTD or entity) stays unread, and entity
// expansion is bounded.
ToolOutputRead ReadToolOutput(ToolOutput output, const std::array<ResultCapture*, 3>& captures,
                              RunFailure& failure, const RuleCheckDeadline& deadline);

// How many parser steps (a tag, a piece of text) are taken between two
// looks at the clock.
inline constexpr unsigned kStepsPerDeadlineCheck = 1024;

// Counts steps and tells, at the first and then at every
// kStepsPerDeadlineCheck-th, whether the deadline has passed: a deadline
// that passed before the work began is always seen.
class DeadlineWatch {
public:
    explicit DeadlineWatch(const RuleCheckDeadline& deadline) : deadline_(deadline) {}
    bool PassedAfterStep() { return steps_++ % kStepsPerDeadlineCheck == 0 && deadline_.Passed(); }

private:
    const RuleCheckDeadline& deadline_;
    unsigned steps_ = 0;
};

}  // namespace QIFValidation

#endif
