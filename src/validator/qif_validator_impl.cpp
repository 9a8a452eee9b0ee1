#include "validator/qif_validator_impl.h"

#include "validator/environment.h"

namespace QIFValidation {

QIFValidatorImpl::QIFValidatorImpl(const char* inputFile, const char* reportFile, const char* toolsDir,
                                   const char* qifDir)
    : inputFile(inputFile), reportFile(reportFile), toolsDir(toolsDir), qifDir(qifDir)
{}

RunRequest QIFValidatorImpl::Request() const
{
    RunRequest request;
    request.inputFile = inputFile;
    request.reportFile = reportFile;
    request.toolsDir = toolsDir;
    request.qifDir = qifDir;
    ApplyEnvironment(request);
    // Validate tells whether the report was written; nothing but the
    // report reads the findings.
    request.keepFindings = false;
    return request;
}

}  // namespace QIFValidation
