#include "QIFValidator.h"

#include <exception>
#include <iostream>
#include <new>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "os/paths.h"
#include "rulecheck/transcoded_text.h"
#include "validator/qif_validator_impl.h"

namespace QIFValidation {

namespace {

// The message of an exception that ended a run, in the form the library
// prints the XML library's exceptions. Printing must not throw in turn.
void PrintFailure(const char* text) noexcept
{
    try {
        std::cout << "Exception: " << text << "\n";
    } catch (...) {
    }
}

void PrintFailure(const XMLCh* message) noexcept
{
    try {
        const TranscodedText text(message);
        PrintFailure(text.c_str());
    } catch (...) {
        PrintFailure("out of memory");
    }
}

}  // namespace

// No exception leaves the library: a host written for a boolean result
// would otherwise be aborted by one it does not expect.
QIFValidator::QIFValidator(const char* inputFile, const char* reportFile, const char* toolsDir,
                           const char* qifDir)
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

bool QIFValidator::SetCheckSetting(const char* name, const char* value)
{
    if (!impl || !name || !value) return false;
    try {
        return impl->checkSettings.Set(name, value);
    } catch (...) {
        return false;  // out of memory
    }
}

bool QIFValidator::Validate()
{
    if (!impl) {
        PrintFailure("out of memory");
        return false;
    }
    try {
        return impl->Validate();
    } catch (const xercesc::XMLException& e) {
        PrintFailure(e.getMessage());
    } catch (const xercesc::DOMException& e) {
        PrintFailure(e.getMessage());
    } catch (const xercesc::SAXException& e) {
        PrintFailure(e.getMessage());
    } catch (const xercesc::OutOfMemoryException&) {
        PrintFailure("out of memory");
    } catch (const std::bad_alloc&) {
        PrintFailure("out of memory");
    } catch (const std::exception& e) {
        PrintFailure(e.what());
    } catch (...) {
        PrintFailure("unknown error");
    }
    return false;
}

}  // namespace QIFValidation
