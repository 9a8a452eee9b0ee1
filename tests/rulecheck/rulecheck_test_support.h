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
#include "validator/qif_validator_impl.h"

namespace rulechecktest {

// The outcome of one rule-check step.
struct StepResult {
    xercesc::DOMElement* section = nullptr;  // belongs to the validator's report document
    std::string printed;                     // what the step wrote to standard output
};

// A validator whose report document exists, as the run creates it before the
// rule-check step.
class StepHarness {
public:
    StepHarness(const std::string& inputFile, const std::string& toolsDir,
                const std::string& qifDir);
    StepResult Run();
    QIFValidation::QIFValidatorImpl& impl() { return *impl_; }

private:
    std::unique_ptr<QIFValidation::QIFValidatorImpl> impl_;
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
