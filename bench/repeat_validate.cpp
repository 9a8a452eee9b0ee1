// Whether a long-running host slows down: one QIFValidator::Validate after
// another on the same document in one process, each run's time printed.
//
//   build/bench/repeat_validate [DOCUMENT] [RUNS] [--schema-only]
//
// Defaults: the NIST model nist_ftc_06 and 20 runs, through the public
// interface with the build's resources folder and /usr/bin/xsltproc.
// --schema-only times the schema stage alone (no child process), where the
// XML library's heap use shows without xsltproc's noise. The first run
// pays for the schema set (image or compile); "later/first" compares each
// later run with the second, the first one on a kept set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "QIFValidator.h"
#include "validator/environment.h"
#include "validator/run.h"

namespace {

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string document = std::string(ORVEL_BENCH_SAMPLES_DIR) + "/NISTmodels/nist_ftc_06_asme1_ap242.qif";
    int runs = 20;
    bool schemaOnly = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--schema-only") == 0)
            schemaOnly = true;
        else if (positional++ == 0)
            document = argv[i];
        else
            runs = std::atoi(argv[i]);
    }
    if (runs < 2) runs = 2;
    const char* qifDir = ORVEL_BENCH_RESOURCES_DIR;
    std::vector<double> seconds;
    xercesc::XMLPlatformUtils::Initialize();
    {
        QIFValidation::RunRequest request;
        QIFValidation::ApplyEnvironment(request);
        QIFValidation::QIFErrorHandler collector;
        xercesc::DOMImplementation* xml = xercesc::DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            bool ok = true;
            if (schemaOnly) {
                xercesc::DOMDocument* report = xml->createDocument(nullptr, u"qif_validation", nullptr);
                ok = QIFValidation::RunSchemaStage(report, document, qifDir, collector, request.schema).section !=
                     nullptr;
                report->release();
            } else {
                QIFValidation::QIFValidator validator(document.c_str(), "/dev/null", "/usr", qifDir);
                ok = validator.Validate();
            }
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!ok) {
                std::fprintf(stderr, "run %d failed\n", i + 1);
                return 1;
            }
        }
    }
    std::printf("%s, %d runs%s\n", document.c_str(), runs, schemaOnly ? ", schema stage only" : "");
    for (int i = 0; i < runs; ++i)
        std::printf("run %2d  %.3f s  later/first %.2f\n", i + 1, seconds[i],
                    i == 0 ? 1.0 : seconds[i] / seconds[1]);
    std::printf("run %d / run 1: %.2f; run %d / run 2: %.2f; peak RSS %.0f MiB\n", runs,
                seconds[runs - 1] / seconds[0], runs, seconds[runs - 1] / seconds[1], PeakRssMiB());
    return 0;
}
