// Arbitrary bytes as the QIF document, validated against the QIF 3 schema
// set. The library keeps the compiled schema set per process, so only the
// first input pays for compiling it.
#include <cstdio>
#include <string>

#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "validator/environment.h"
#include "validator/run.h"

using namespace xercesc;

namespace {
std::string documentPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    XMLPlatformUtils::Initialize();
    char name[] = "/tmp/orvel-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    documentPath = name;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (FILE* file = std::fopen(documentPath.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    DOMDocument* report = xml->createDocument(nullptr, u"qif_validation", nullptr);
    QIFValidation::QIFErrorHandler collector;
    const QIFValidation::SchemaOutcome outcome =
        QIFValidation::RunSchemaStage(report, documentPath, ORVEL_FUZZ_SCHEMA_DIR, collector, {});
    if (outcome.section) report->getDocumentElement()->appendChild(outcome.section);
    report->release();
    return 0;
}
