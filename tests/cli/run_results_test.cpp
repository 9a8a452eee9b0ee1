// The results Run() gives are those its report holds: what the report
// reader finds in the written report of each sample, and of documents with
// diagnostics and findings, is the run's own diagnostics and findings, and
// so is the view every renderer shows.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "html/html_report.h"
#include "report_summary.h"
#include "test_support.h"
#include "validator/environment.h"
#include "validator/run.h"

namespace {

using testsupport::TempDir;

void ExpectResultsOfTheReport(const std::string& document, const std::string& label)
{
    TempDir dir;
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    request.inputFile = document;
    request.reportFile = dir / "report.xml";
    request.toolsDir = testsupport::RealToolsDir();
    request.qifDir = testsupport::ResourcesDir();
    const QIFValidation::RunResult run = QIFValidation::Run(request);
    ASSERT_TRUE(run.reportWritten) << label << ": " << run.failure.printed;
    qifvalidate::ReportResults read;
    std::string error;
    ASSERT_TRUE(qifvalidate::ReadReportResults(request.reportFile, read, error)) << label << ": " << error;

    ASSERT_EQ(run.diagnostics.size(), read.diagnostics.size()) << label;
    for (std::size_t i = 0; i < run.diagnostics.size(); ++i) {
        const QIFValidation::Diagnostic& d = run.diagnostics[i];
        const QIFValidation::Diagnostic& r = read.diagnostics[i];
        EXPECT_EQ(d.kind, r.kind) << label << " #" << i;
        EXPECT_EQ(d.line, r.line) << label << " #" << i;
        EXPECT_EQ(d.column, r.column) << label << " #" << i;
        EXPECT_EQ(d.message, r.message) << label << " #" << i;
        EXPECT_EQ(d.note, r.note) << label << " #" << i;
    }
    ASSERT_EQ(run.findings.size(), read.findings.size()) << label;
    for (std::size_t i = 0; i < run.findings.size(); ++i) {
        const QIFValidation::Finding& f = run.findings[i];
        const QIFValidation::Finding& r = read.findings[i];
        EXPECT_EQ(f.section, r.section) << label << " #" << i;
        EXPECT_EQ(f.element, r.element) << label << " #" << i;
        EXPECT_EQ(f.line, r.line) << label << " #" << i;
        EXPECT_EQ(f.code, r.code) << label << " #" << i;
        EXPECT_EQ(f.check, r.check) << label << " #" << i;
        EXPECT_EQ(f.severity, r.severity) << label << " #" << i;
        EXPECT_EQ(f.text, r.text) << label << " #" << i;
        EXPECT_EQ(f.node, r.node) << label << " #" << i;
        EXPECT_EQ(f.document, r.document) << label << " #" << i;
    }
}

TEST(RunResults, AreWhatTheReportOfEverySampleHolds)
{
    testsupport::EnsureXercesInitialized();
    for (const std::string& sample : testsupport::SampleDocuments()) ExpectResultsOfTheReport(sample, sample);
}

TEST(RunResults, AreWhatTheReportHoldsForDocumentsWithProblems)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
    } documents[] = {
        {"cut off", clitest::NotWellFormedText()},
        {"a schema error", clitest::SchemaErrorText()},
        {"not a QIF document", "<?xml version=\"1.0\"?>\n<Other/>\n"},
    };
    for (const auto& d : documents) {
        const std::string path = dir / (std::string(d.name) + ".qif");
        testsupport::WriteFile(path, d.text);
        ExpectResultsOfTheReport(path, d.name);
    }
}

// A host that wants the report alone keeps no findings in the results, and
// its report is the same to the byte, also for a linked-documents run.
TEST(RunResults, WithoutKeptFindingsTheReportIsTheSame)
{
    testsupport::EnsureXercesInitialized();
    TempDir dir;
    const auto run = [&](const std::string& sample, bool linked, bool keep, const std::string& report) {
        QIFValidation::RunRequest request;
        QIFValidation::ApplyEnvironment(request);
        request.inputFile = sample;
        request.reportFile = report;
        request.toolsDir = testsupport::RealToolsDir();
        request.qifDir = testsupport::ResourcesDir();
        request.linkedDocuments = linked;
        request.keepFindings = keep;
        return QIFValidation::Run(request);
    };
    // A sample with findings, so that keeping them is seen to matter.
    std::string withFindings;
    for (const std::string& sample : testsupport::SampleDocuments())
        if (!run(sample, false, true, dir / "any.xml").findings.empty()) {
            withFindings = sample;
            break;
        }
    ASSERT_FALSE(withFindings.empty());
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked documents" : "plain");
        const QIFValidation::RunResult kept = run(withFindings, linked, true, dir / "kept.xml");
        const QIFValidation::RunResult none = run(withFindings, linked, false, dir / "none.xml");
        ASSERT_TRUE(kept.reportWritten && none.reportWritten) << kept.failure.printed << none.failure.printed;
        EXPECT_FALSE(kept.findings.empty());
        EXPECT_TRUE(none.findings.empty());
        EXPECT_EQ(testsupport::ReadFile(dir / "none.xml"), testsupport::ReadFile(dir / "kept.xml"));
    }
}

// A request's check settings reach the check set for that run alone: a
// check's severity, its switch, and text the request refuses to hold.
TEST(RunResults, TheRequestsCheckSettingsReachTheChecks)
{
    testsupport::EnsureXercesInitialized();
    const std::string document = testsupport::SamplesDir() + "/ExternalReferencesAndQPIds/All-in-one.QIF";
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> settings;
        std::size_t findings;  // of check X-RE-TY
        const char* severity;  // of the first of them
    };
    const std::vector<Case> cases = {
        {"none", {}, 1, "error"},
        {"severity", {{"Severity.X-RE-TY", "info"}}, 1, "info"},
        {"the later of two", {{"Severity.X-RE-TY", "info"}, {"Severity.X-RE-TY", "warning"}}, 1, "warning"},
        {"switched off", {{"Check.X-RE-TY", "false"}}, 0, ""},
        {"another check off", {{"Check.Q10", "false"}}, 1, "error"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        QIFValidation::RunRequest request;
        QIFValidation::ApplyEnvironment(request);
        for (const auto& setting : c.settings) {
            ASSERT_TRUE(request.checkSettings.Set(setting.first, setting.second));
        }
        request.inputFile = document;
        request.reportFile = dir / "report.xml";
        request.toolsDir = testsupport::RealToolsDir();
        request.qifDir = testsupport::ResourcesDir();
        const QIFValidation::RunResult run = QIFValidation::Run(request);
        ASSERT_TRUE(run.reportWritten) << c.label << ": " << run.failure.printed;
        std::vector<const QIFValidation::Finding*> found;
        for (const QIFValidation::Finding& f : run.findings)
            if (f.check == "X-RE-TY") found.push_back(&f);
        ASSERT_EQ(found.size(), c.findings) << c.label;
        if (!found.empty()) {
            EXPECT_EQ(found.front()->severity, c.severity) << c.label;
        }
    }
}

}  // namespace
