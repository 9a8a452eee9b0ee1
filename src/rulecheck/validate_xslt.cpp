#include "validator/qif_validator_impl.h"

namespace QIFValidation {

// Placeholder until the rule-check stage lands.
xercesc::DOMElement* QIFValidatorImpl::ValidateXSLT() { return nullptr; }

}  // namespace QIFValidation
