// A work folder for whole runs: a qif dir linked to the shipped schema set
// and a fake rule-check tool that prints what a test chooses.
#ifndef ORVEL_TESTS_VALIDATOR_FIXTURE_H
#define ORVEL_TESTS_VALIDATOR_FIXTURE_H

#include <string>

#include "test_support.h"

namespace validatortest {

// A minimal well-formed rule-check output.
extern const char* const kCleanToolOutput;

class RunFolder {
public:
    // `name` is used in every path below, to test odd characters.
    explicit RunFolder(const std::string& name = "run");
    const std::string& qifDir() const { return qifDir_; }
    const std::string& toolsDir() const { return toolsDir_; }
    std::string path(const std::string& file) const { return dir_ / file; }
    // What the fake tool prints on its next runs.
    void SetToolOutput(const std::string& output) const;
    // How many times the fake tool ran.
    int ToolRuns() const;
    // A copy of a sample document inside the folder.
    std::string CopySample(const std::string& relative, const std::string& name) const;

private:
    testsupport::TempDir dir_;
    std::string qifDir_;
    std::string toolsDir_;
};

struct ReportCounts {
    bool parsed = false;
    std::string warnings, errors, fatalErrors;  // the count attributes
    bool hasRuleCheckSection = false;
};
ReportCounts ReadReport(const std::string& path);

}  // namespace validatortest

#endif
