/*
 * Sets up and tears down the validator's state: paths and an empty error collector at first, with
 * no report document yet.
 */
#include "validator/qif_validator_impl.h"

namespace QIFValidation {

void DocumentReleaser::operator()(xercesc::DOMDocument* document) const noexcept
{
    // Covers direct calls; unique_ptr does not invoke its deleter on null.
    if (document) document->release();
}

QIFValidatorImpl::QIFValidatorImpl(const char* inputFile, const char* reportFile,
                                   const char* toolsDir, const char* qifDir)
    : inputFile(inputFile),
      reportFile(reportFile),
      qifDir(qifDir),
      toolsDir(toolsDir),
      errorHandler(std::make_unique<QIFErrorHandler>())
{
}

QIFValidatorImpl::~QIFValidatorImpl() = default;

}  // namespace QIFValidation
