// The schema stage alone on one document, in a fresh process as a
// command-line run has it (the schema set compiled first): prints the
// number of warnings, errors and fatal errors.
//
//   build/bench/schema_stage QIF_DIR DOCUMENT [RUNS]
//
// With RUNS > 1 the later runs reuse the compiled schema set, as a host
// that validates many documents does.
#include <cstdlib>
#include <iostream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "schema/xerces_platform.h"
#include "validator/environment.h"
#include "validator/run.h"

using namespace xercesc;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: schema_stage QIF_DIR DOCUMENT [RUNS]\n";
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
    // Started as the library starts it, with the built-in types it uses.
    QIFValidation::StartXerces();
    {
        QIFValidation::RunRequest request;
        QIFValidation::ApplyEnvironment(request);
        QIFValidation::QIFErrorHandler collector;
        DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
        for (int i = 0; i < runs; ++i) {
            DOMDocument* report = xml->createDocument(nullptr, u"qif_validation", nullptr);
            QIFValidation::RunSchemaStage(report, argv[2], argv[1], collector, request.schema);
            report->release();
        }
        std::cout << collector.Warnings().size() << " " << collector.Errors().size() << " "
                  << collector.FatalErrors().size() << "\n";
    }
    return 0;
}
