// Helpers for the rule-check step tests: a validator with a report document
// of its own, reading the section back, and checks on the process's
// descriptors and children.
#ifndef ORVEL_TESTS_RULECHECK_TEST_SUPPORT_H
#define ORVEL_TESTS_RULECHECK_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "fake_tool.h"
#include "test_support.h"
#include "rulecheck/rule_check_section.h"
#include "rulecheck/rule_check_stage.h"

namespace rulechecktest {

// The outcome of one rule-check step.
struct StepResult {
    // The section the stage wrote, read back; it belongs to the harness's
    // report document and is not attached to its root. Null when the stage
    // failed.
    xercesc::DOMElement* section = nullptr;
    std::string printed;  // what the step wrote to standard output
    std::vector<QIFValidation::Finding> findings;
    std::string written;  // the bytes of the report the stage's section went into
};

// The rule-check stage writing into a report of its own, as the run starts
// it before the stage, with the options a host's environment sets.
// The schema stage's outcome is a document it let through.
class StepHarness {
public:
    StepHarness(const std::string& inputFile, const std::string& toolsDir, const std::string& qifDir);
    ~StepHarness();
    StepHarness(const StepHarness&) = delete;
    StepHarness& operator=(const StepHarness&) = delete;
    StepResult Run();
    xercesc::DOMElement* reportRoot() const { return report_->getDocumentElement(); }
    QIFValidation::SchemaOutcome& schema() { return schema_; }
    QIFValidation::RuleCheckRequest& request() { return request_; }

private:
    QIFValidation::RuleCheckRequest request_;
    QIFValidation::SchemaOutcome schema_;
    xercesc::DOMDocument* report_ = nullptr;
};

// Builds the events it receives into nodes of `document`, below an element
// of its own, so that tests read what a stage wrote as the tree it stands
// for.
class TreeBuilder : public QIFValidation::XmlEventSink {
public:
    explicit TreeBuilder(xercesc::DOMDocument* document);
    void StartElement(std::u16string_view name, const QIFValidation::XmlAttributes& attributes) override;
    void EndElement() override;
    void Text(std::u16string_view text) override;
    void Cdata(std::u16string_view text) override;
    void Comment(std::u16string_view text) override;
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override;
    // The first element built, detached; null when nothing was built.
    xercesc::DOMElement* TakeFirst();
    bool BuiltNothing() const { return holder_->getFirstChild() == nullptr; }

private:
    xercesc::DOMDocument* document_;
    xercesc::DOMElement* holder_;
    xercesc::DOMNode* current_;
};

// The section one run's `output` gives, as a tree of `report`; null after
// noting why in `failure`.
xercesc::DOMElement*
BuildSection(xercesc::DOMDocument* report, const std::string& output, QIFValidation::RunFailure& failure,
             const QIFValidation::RuleCheckDeadline& deadline = QIFValidation::RuleCheckDeadline());

// The node as XML text, for comparing a copy with its original.
std::string Serialize(const xercesc::DOMNode* node);

// Every child node (not only elements).
std::vector<xercesc::DOMNode*> ChildNodes(const xercesc::DOMNode* parent);

// Descriptors that this process holds open.
std::vector<int> OpenDescriptors();
// True when this process has no child, running or unreaped.
bool HasNoChildren();

}  // namespace rulechecktest

#endif
