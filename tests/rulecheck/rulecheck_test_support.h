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
#include "rulecheck/rule_check_stage.h"

namespace rulechecktest {

// The outcome of one rule-check step.
struct StepResult {
    xercesc::DOMElement* section = nullptr;  // belongs to the validator's report document
    std::string printed;                     // what the step wrote to standard output
};

// The rule-check stage with a report document of its own, as the run
// creates it before the stage, and the options a host's environment sets.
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

private:
    QIFValidation::RuleCheckRequest request_;
    QIFValidation::SchemaOutcome schema_;
    xercesc::DOMDocument* report_ = nullptr;
};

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
