#include "QIFValidator.h"

#include <iostream>

#include "os/paths.h"
#include "validator/qif_validator_impl.h"
#include "validator/run.h"

namespace QIFValidation {

namespace {

// Printing must not throw in turn.
void PrintOutOfMemory() noexcept
{
    try {
        std::cout << kExceptionText << "out of memory\n";
    } catch (...) {
    }
}

}  // namespace

// No exception leaves the library: a host written for a boolean result
// would otherwise be aborted by one it does not expect.
QIFValidator::QIFValidator(const char* inputFile, const char* reportFile, const char* toolsDir, const char* qifDir)
    : impl(nullptr)
{
    try {
        // Windows hosts often pass paths in the ANSI code page.
        impl = new QIFValidatorImpl(os::HostPath(inputFile).c_str(), os::HostPath(reportFile).c_str(),
                                    os::HostPath(toolsDir).c_str(), os::HostPath(qifDir).c_str());
    } catch (...) {
        impl = nullptr;  // Validate() reports it
    }
}

QIFValidator::~QIFValidator() { delete impl; }

// The one place where the library prints why a run failed: the stages
// note it, and Run() never throws.
bool QIFValidator::Validate()
{
    if (!impl) {
        PrintOutOfMemory();
        return false;
    }
    try {
        const RunResult result = Run(impl->Request());
        PrintFixedMessages(result.failure, std::cout);
        return result.reportWritten;
    } catch (...) {
        // Only copying the paths into the request can throw here.
        PrintOutOfMemory();
    }
    return false;
}

}  // namespace QIFValidation
