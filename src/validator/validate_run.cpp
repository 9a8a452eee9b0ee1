#include <iostream>
#include <vector>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "schema/xerces_platform.h"
#include "validator/qif_validator_impl.h"
#include "validator/report_writer.h"

using namespace xercesc;

namespace QIFValidation {

bool QIFValidatorImpl::Validate()
{
    if (!CreateReport()) return false;

    // The report never replaces the document it reports on, whatever name
    // the report path gives it: the file the schema stage read, and
    // whatever the document's path leads to when the report is put in place.
    const std::vector<os::ProtectedFile> input{{inputFile, inputIdentity}};
    switch (WriteReport(reportDocument.get(), reportFile, input)) {
    case ReportWrite::Written:
        return true;
    case ReportWrite::NoSerializer:
        return false;
    case ReportWrite::Failed:
        break;
    }
    std::cout << "Failed to write to document " << reportFile << std::endl;
    return false;
}

bool QIFValidatorImpl::CreateReport()
{
    StartXerces();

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
