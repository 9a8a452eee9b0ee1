#include "validator/qif_validator_impl.h"
namespace QIFValidation {
xercesc::DOMElement* QIFValidatorImpl::ValidateXSD() { return nullptr; }
}
