// Time and peak memory of the two stages and of whole runs on the largest
// real QIF models (the NIST test models, 0.7 to 3 MB of B-rep each).
//
//   build/bench/validate_bench [--benchmark_filter=...]
#include <string>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "QIFValidator.h"
#include "validator/environment.h"
#include "report/pretty_xml_writer.h"
#include "validator/run.h"

using namespace xercesc;

namespace {

const std::vector<std::string> kModels = {
    "nist_ctc_01_asme1_ap242.qif", "nist_ctc_03_asme1_ap242.qif",   "nist_ctc_05_asme1_ap242.qif",
    "nist_ftc_06_asme1_ap242.qif", "nist_ftc_08_asme1_ap242-1.qif", "nist_ftc_09_asme1_ap242.qif",
};

std::string Model(int index) { return std::string(ORVEL_BENCH_SAMPLES_DIR) + "/NISTmodels/" + kModels[index]; }

// Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB. The figure is a high-water mark of the
// whole process and never falls: a benchmark that runs later also shows the peak of those before
// it, unless a filter runs it alone.
double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void SetLabel(benchmark::State& state, int index)
{
    state.SetLabel(kModels[index]);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

// One stage on its own, each iteration with a fresh report document.
// The stage gets the report document, the document's path and the qif dir.
template <typename RunStage>
void Stage(benchmark::State& state, RunStage runStage, const char* qifDir)
{
    XMLPlatformUtils::Initialize();
    const std::string document = Model(static_cast<int>(state.range(0)));
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    for (auto _ : state) {
        DOMDocument* report = xml->createDocument(nullptr, u"qif_validation", nullptr);
        benchmark::DoNotOptimize(runStage(report, document, qifDir));
        report->release();
    }
    SetLabel(state, static_cast<int>(state.range(0)));
}

void SchemaStage(benchmark::State& state)
{
    QIFValidation::QIFErrorHandler collector;
    Stage(
        state,
        [&](DOMDocument* report, const std::string& document, const char* qifDir) {
            return QIFValidation::RunSchemaStage(report, document, qifDir, collector, {}).section;
        },
        ORVEL_BENCH_SCHEMA_DIR);
}

void RuleCheckStage(benchmark::State& state)
{
    Stage(
        state,
        [](DOMDocument*, const std::string& document, const char* qifDir) {
            QIFValidation::RunRequest request;
            request.inputFile = document;
            request.toolsDir = "/usr";
            request.qifDir = qifDir;
            QIFValidation::RunFailure failure;
            QIFValidation::StringByteSink bytes;
            QIFValidation::PrettyXmlWriter report(bytes);
            std::vector<QIFValidation::Finding> findings;
            return QIFValidation::RunRuleCheckStage(report, QIFValidation::RuleCheckRequestFor(request), {},
                                                    failure, findings);
        },
        ORVEL_BENCH_RESOURCES_DIR);
}

void WholeRun(benchmark::State& state)
{
    const std::string document = Model(static_cast<int>(state.range(0)));
    QIFValidation::QIFValidator validator(document.c_str(), "/dev/null", "/usr", ORVEL_BENCH_RESOURCES_DIR);
    for (auto _ : state) benchmark::DoNotOptimize(validator.Validate());
    SetLabel(state, static_cast<int>(state.range(0)));
}

}  // namespace

// DenseRange includes both ends. The count is fixed at three iterations instead of being left to
// the library.
BENCHMARK(SchemaStage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RuleCheckStage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WholeRun)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
