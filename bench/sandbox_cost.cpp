// The cost of the rule-check tool's sandbox per run: xsltproc with the
// project's Check.xsl on one small sample, many runs unconfined and
// confined in turn (so that both see the same machine state), through the
// library's own runner. Prints a table of the median and mean wall-clock
// time per run, and of the sandbox's preparation alone.
//
//   sandbox_cost RESOURCES_DIR DOCUMENT [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/process.h"
#include "os/sandbox.h"
#include "rulecheck/rule_check_command.h"
#include "rulecheck/rule_check_limits.h"
#include "rulecheck/rule_check_sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Summary {
    double median = 0;
    double mean = 0;
};

Summary Summarize(std::vector<double> values)
{
    Summary summary;
    if (values.empty()) return summary;
    std::sort(values.begin(), values.end());
    summary.median = values[values.size() / 2];
    for (const double v : values) summary.mean += v;
    summary.mean /= static_cast<double>(values.size());
    return summary;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR DOCUMENT [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string qifDir = argv[1];
    const std::string document = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    if (!QIFValidation::os::SandboxAvailable()) {
        std::fprintf(stderr, "this system offers no sandbox: nothing to measure\n");
        return 1;
    }
    const QIFValidation::RuleCheckCommand command = QIFValidation::MakeRuleCheckCommand("/usr", qifDir, document);
    const QIFValidation::RuleCheckReads reads{command.program, qifDir + "/QIFCheck", document, {}};
    std::vector<double> open, confined, prepare;
    for (int i = 0; i < runs; ++i) {
        for (const bool confine : {false, true}) {
            const auto start = Clock::now();
            QIFValidation::os::ToolSandbox sandbox;
            QIFValidation::os::ChildLimits limits{QIFValidation::kRuleCheckTimeout,
                                                  QIFValidation::kMaxRuleCheckOutputBytes};
            if (confine) {
                if (!QIFValidation::ConfineRuleCheckRun(sandbox, reads, QIFValidation::SandboxMode::Required)
                         .empty())
                    return 1;
                prepare.push_back(Microseconds(Clock::now() - start));
                limits.sandbox = &sandbox;
            }
            const auto result = QIFValidation::os::RunCollectingStdout(command.program, command.arguments, limits);
            if (result.end != QIFValidation::os::ChildEnd::Exited || result.exitCode != 0) {
                std::fprintf(stderr, "the %s run failed\n", confine ? "confined" : "unconfined");
                return 1;
            }
            (confine ? confined : open).push_back(Microseconds(Clock::now() - start));
        }
    }
    const Summary o = Summarize(open), c = Summarize(confined), p = Summarize(prepare);
    std::printf("Landlock ABI %d, %d runs each, %s\n\n", QIFValidation::os::LandlockAbiVersion(), runs,
                document.c_str());
    std::printf("| run                     | median (ms) | mean (ms) |\n");
    std::printf("|-------------------------|------------:|----------:|\n");
    std::printf("| unconfined              | %11.3f | %9.3f |\n", o.median / 1000, o.mean / 1000);
    std::printf("| confined                | %11.3f | %9.3f |\n", c.median / 1000, c.mean / 1000);
    std::printf("| difference              | %11.3f | %9.3f |\n", (c.median - o.median) / 1000,
                (c.mean - o.mean) / 1000);
    std::printf("| preparing the sandbox   | %11.3f | %9.3f |\n", p.median / 1000, p.mean / 1000);
    return 0;
}
