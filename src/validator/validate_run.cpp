#include <iostream>
#include <memory>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "validator/qif_validator_impl.h"
#include "validator/report_format_target.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

struct Releaser {
    template <typename T>
    void operator()(T* object) const noexcept
    {
        if (object) object->release();
    }
};
using SerializerPtr = std::unique_ptr<DOMLSSerializer, Releaser>;
using OutputPtr = std::unique_ptr<DOMLSOutput, Releaser>;

}  // namespace

bool QIFValidatorImpl::Validate()
{
    if (!CreateReport()) return false;

    DOMImplementation* ls = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!ls) return false;
    const SerializerPtr serializer(ls->createLSSerializer(XMLPlatformUtils::fgMemoryManager));
    const OutputPtr output(ls->createLSOutput(XMLPlatformUtils::fgMemoryManager));
    if (!serializer || !output) return false;

    bool written = false;
    try {
        DOMConfiguration* config = serializer->getDomConfig();
        if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
            config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        ReportFormatTarget target(reportFile);
        if (target.IsOpen()) {
            output->setByteStream(&target);
            // A write that reports failure, or bytes that did not reach the
            // disk, is a failed run: the report is not there.
            written = serializer->write(reportDocument.get(), output.get()) && target.Commit();
        }
    } catch (...) {
        written = false;
    }
    if (!written) {
        std::cout << "Failed to write to document " << reportFile << std::endl;
        return false;
    }
    return true;
}

bool QIFValidatorImpl::CreateReport()
{
    XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                 XMLPlatformUtils::fgMemoryManager);

    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    if (!xml) return false;

    DOMElement* root = nullptr;
    try {
        reportRoot = nullptr;
        // The previous run's document is released here, when it is replaced.
        reportDocument.reset(
            xml->createDocument(nullptr, u"qif_validation", nullptr, XMLPlatformUtils::fgMemoryManager));
        root = reportDocument->getDocumentElement();
    } catch (...) {
        std::cout << "Failed to create document " << reportFile << std::endl;
        return false;
    }
    reportRoot = root;

    DOMElement* schemaSection = ValidateXSD();
    if (!schemaSection) return false;
    reportRoot->appendChild(schemaSection);

    DOMElement* ruleCheckSection = ValidateXSLT();
    if (!ruleCheckSection) return false;
    reportRoot->appendChild(ruleCheckSection);
    return true;
}

}  // namespace QIFValidation
