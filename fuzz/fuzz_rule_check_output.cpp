// Arbitrary bytes as the rule-check tool's standard output.
#include <cstdio>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "rulecheck/rule_check_section.h"

using namespace xercesc;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    XMLPlatformUtils::Initialize();
    // The section builder explains every rejection on standard output.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    DOMDocument* report = xml->createDocument(nullptr, u"qif_validation", nullptr);
    const std::string output(reinterpret_cast<const char*>(data), size);
    if (DOMElement* section = QIFValidation::BuildRuleCheckSection(report, output))
        report->getDocumentElement()->appendChild(section);
    report->release();
    return 0;
}
