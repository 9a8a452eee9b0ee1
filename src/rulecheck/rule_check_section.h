// Writes the report's XSLTValidation section from the rule-check tool's
// output, as a stream of XML events, and collects its findings.
#ifndef ORVEL_RULECHECK_RULE_CHECK_SECTION_H
#define ORVEL_RULECHECK_RULE_CHECK_SECTION_H

#include <array>
#include <string>
#include <vector>

#include "report/xml_event_log.h"
#include "report/xml_events.h"
#include "results/run_failure.h"
#include "results/run_findings.h"
#include "rulecheck/rule_check_deadline.h"
#include "rulecheck/tool_output.h"

namespace QIFValidation {

class RuleCheckSection {
public:
    enum class Layout {
        // One run of the tool: each part goes to the report as soon as what
        // comes before it is written (the tool's result elements in report
        // order go straight through).
        Streamed,
        // Several runs (linked documents): the section is held as events
        // until Finish(), as later runs add to every part and a run that may
        // not start leaves nothing of the earlier ones.
        Held,
    };

    // The section goes to `report`, whose open element is the report's root.
    RuleCheckSection(XmlEventSink& report, Layout layout);
    RuleCheckSection(const RuleCheckSection&) = delete;
    RuleCheckSection& operator=(const RuleCheckSection&) = delete;

    // The validated document's run: a copy of the tool's CheckFormat, its
    // CheckQuality without free-edge findings and blank text (and without
    // the tool's attributes on it), and its CheckSemantic. False, after
    // noting why in `failure`, when the output is not a whole result
    // (tool_output_reader.h), and when the deadline passed while it was
    // read: then what a tool stopped at its time limit gives is noted
    // (ToolTimedOut, "popen() failed!" and then "No root node in
    // xsltproc.exe"). The output is freed once read.
    bool AddToolOutput(ToolOutput output, RunFailure& failure,
                       const RuleCheckDeadline& deadline = RuleCheckDeadline());

    // A linked document's run (Held only), judged as above: each Error of
    // its three result elements, but the parameter findings (check "P"),
    // goes at the end of the part of its kind with the attributes document
    // (its path below the linked-documents root) and depth; its quality
    // findings pass the same filter.
    bool AddLinkedOutput(ToolOutput output, const std::string& document, unsigned depth, RunFailure& failure,
                         const RuleCheckDeadline& deadline = RuleCheckDeadline());

    // One parameter finding of the library's own (check and code "P", node
    // "/") at the end of the CheckFormat part.
    void AddLibraryFinding(const std::string& text);

    // Writes what is still held and closes the section. False past the
    // deadline, noted as above.
    bool Finish(RunFailure& failure, const RuleCheckDeadline& deadline = RuleCheckDeadline());

    // The findings as the section holds them: format, quality, semantic.
    std::vector<Finding> TakeFindings();
    // A host that wants the report alone keeps no findings: on a huge
    // model they take more memory than the rest of the run.
    void KeepFindings(bool keep) { keepFindings_ = keep; }
    bool KeepsFindings() const { return keepFindings_; }

    // For the parts' captures.
    XmlEventSink& PartSink(std::size_t part) { return part == live_ ? report_ : held_[part]; }
    void PartComplete(std::size_t part);
    std::vector<Finding>& PartFindings(std::size_t part) { return findings_[part]; }

private:
    void Advance();

    XmlEventSink& report_;
    Layout layout_;
    std::array<XmlEventLog, 3> held_;
    std::array<bool, 3> complete_{};
    // The part that goes straight to the report; 3 when all are written,
    // kNoPart while everything is held.
    static constexpr std::size_t kNoPart = 4;
    std::size_t live_;
    bool opened_ = false;
    std::array<std::vector<Finding>, 3> findings_;
    bool keepFindings_ = true;
};

}  // namespace QIFValidation

#endif
