// One validation through the library's public class, nothing else: the
// host's own peak memory for a document without the command-line host's
// summary and renderers (bench/large_model_run.sh).
//
//   build/bench/library_run DOCUMENT REPORT
//
// Prints "seconds peak-KiB": the run's wall-clock time and the process's
// own peak RSS (the rule-check tool, a child, is not counted). Exit status
// 0 when the report was written.
#include <chrono>
#include <cstdio>

#include <sys/resource.h>

#include <xercesc/util/PlatformUtils.hpp>

#include "QIFValidator.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: library_run DOCUMENT REPORT\n");
        return 2;
    }
    xercesc::XMLPlatformUtils::Initialize();
    const auto start = std::chrono::steady_clock::now();
    bool written = false;
    {
        QIFValidation::QIFValidator validator(argv[1], argv[2], "/usr", ORVEL_BENCH_RESOURCES_DIR);
        written = validator.Validate();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %ld\n", seconds, static_cast<long>(usage.ru_maxrss));
    return written ? 0 : 1;
}
