#include "QIFValidator.h"

#include "validator/qif_validator_impl.h"

namespace QIFValidation {

QIFValidator::QIFValidator(const char* inputFile, const char* reportFile, const char* toolsDir,
                           const char* qifDir)
    : impl(new QIFValidatorImpl(inputFile, reportFile, toolsDir, qifDir))
{
}

QIFValidator::~QIFValidator() { delete impl; }

bool QIFValidator::Validate() { return impl->Validate(); }

}  // namespace QIFValidation
