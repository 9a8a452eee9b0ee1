#include "validator/qif_validator_impl.h"
namespace QIFValidation {
bool QIFValidatorImpl::Validate() { return CreateReport(); }
bool QIFValidatorImpl::CreateReport() { return ValidateXSD() && ValidateXSLT(); }
}
