// The message a batch worker sends for each document: the run's results
// whole, so that the batch renders from them without reading the report;
// a payload that is not one the worker wrote is refused, never half read.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "batch_job.h"
#include "batch_messages.h"

namespace {

using QIFValidation::Diagnostic;
using QIFValidation::FailureKind;
using QIFValidation::Finding;
using QIFValidation::RuleCheckStatus;

qifvalidate::JobRun EverythingSet()
{
    qifvalidate::JobRun run;
    run.written = true;
    run.seconds = 1.25;
    run.failure = "";
    run.libraryOutput = "No root node in xsltproc.exe";
    run.toolOutput = "parser error\n";
    run.reportBytes = "<qif_validation/>";  // stays with the worker
    QIFValidation::RunResult& r = run.result;
    r.reportWritten = true;
    r.diagnostics = {{Diagnostic::Kind::Warning, 3, 7, "w", ""},
                     {Diagnostic::Kind::FatalError, 1ull << 40, 9, std::string("m\0x\n", 4), "a note"}};
    Finding f;
    f.section = Finding::Section::Semantic;
    f.element = "Error";
    f.line = "12";
    f.code = "X-REF";
    f.check = "S3";
    f.severity = "info";
    f.text = "Invalid reference \xe2\x82\xac";
    f.node = "/QIFDocument/A{1}";
    f.document = "sub/b.QIF";
    r.findings = {f, Finding{}};
    r.ruleChecks = RuleCheckStatus::NotRun("the document is XML 1.1");
    r.failure.kind = FailureKind::ToolTimedOut;
    r.failure.cause = "why";
    r.failure.outOfMemory = true;
    r.failure.timeLimit = std::chrono::milliseconds(2500);
    r.times.schema = std::chrono::duration<double>(0.5);
    r.times.ruleChecks = std::chrono::duration<double>(0.25);
    r.times.report = std::chrono::duration<double>(0.125);
    return run;
}

TEST(BatchRunMessage, CarriesTheRunsResultsWhole)
{
    const qifvalidate::JobRun sent = EverythingSet();
    qifvalidate::JobRun got;
    ASSERT_TRUE(qifvalidate::Decoded(qifvalidate::Encoded(sent), got));
    EXPECT_TRUE(got.written);
    EXPECT_EQ(got.seconds, 1.25);
    EXPECT_EQ(got.libraryOutput, sent.libraryOutput);
    EXPECT_EQ(got.toolOutput, sent.toolOutput);
    // The report's bytes never travel: the worker puts the report in place.
    EXPECT_EQ(got.reportBytes, "");
    const QIFValidation::RunResult& r = got.result;
    EXPECT_TRUE(r.reportWritten);
    ASSERT_EQ(r.diagnostics.size(), 2u);
    EXPECT_EQ(r.diagnostics[1].kind, Diagnostic::Kind::FatalError);
    EXPECT_EQ(r.diagnostics[1].line, 1ull << 40);
    EXPECT_EQ(r.diagnostics[1].column, 9u);
    EXPECT_EQ(r.diagnostics[1].message, std::string("m\0x\n", 4));
    EXPECT_EQ(r.diagnostics[1].note, "a note");
    ASSERT_EQ(r.findings.size(), 2u);
    const Finding& f = r.findings[0];
    const Finding& s = sent.result.findings[0];
    EXPECT_EQ(f.section, s.section);
    EXPECT_EQ(f.element, s.element);
    EXPECT_EQ(f.line, s.line);
    EXPECT_EQ(f.code, s.code);
    EXPECT_EQ(f.check, s.check);
    EXPECT_EQ(f.severity, s.severity);
    EXPECT_EQ(f.text, s.text);
    EXPECT_EQ(f.node, s.node);
    EXPECT_EQ(f.document, s.document);
    EXPECT_FALSE(r.ruleChecks.Ran());
    EXPECT_EQ(r.ruleChecks.reason, "the document is XML 1.1");
    EXPECT_EQ(r.failure.kind, FailureKind::ToolTimedOut);
    EXPECT_EQ(r.failure.cause, "why");
    EXPECT_TRUE(r.failure.outOfMemory);
    EXPECT_EQ(r.failure.timeLimit.count(), 2500);
    EXPECT_EQ(r.times.schema.count(), 0.5);
    EXPECT_EQ(r.times.ruleChecks.count(), 0.25);
    EXPECT_EQ(r.times.report.count(), 0.125);
}

// Cut at every length, or longer than written: refused, whatever the
// lengths inside now claim.
TEST(BatchRunMessage, APayloadCutShortOrLongerIsRefused)
{
    const std::string payload = qifvalidate::Encoded(EverythingSet());
    for (std::size_t size = 0; size < payload.size(); ++size) {
        qifvalidate::JobRun got;
        EXPECT_FALSE(qifvalidate::Decoded(payload.substr(0, size), got)) << size;
    }
    qifvalidate::JobRun got;
    EXPECT_FALSE(qifvalidate::Decoded(payload + '\0', got));
}

// A byte no run gives, and a count far past what the payload holds.
TEST(BatchRunMessage, AValueNoRunGivesIsRefused)
{
    qifvalidate::JobRun one;
    one.result.diagnostics = {{Diagnostic::Kind::Error, 1, 1, "e", ""}};
    const std::string payload = qifvalidate::Encoded(one);
    // written, seconds, then three texts (each a length and its bytes).
    const std::size_t results = 1 + 8 + 3 * 8 + one.libraryOutput.size() + one.toolOutput.size();
    const std::size_t count = results + 1;  // after reportWritten
    const std::size_t kind = count + 8;
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    const Case cases[] = {
        {"a flag that is neither 0 nor 1", 0, std::string(1, '\x02')},
        {"a diagnostic kind past the last", kind, std::string(1, '\x03')},
        {"a count past the payload", count, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8)},
    };
    for (const Case& c : cases) {
        std::string bad = payload;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        qifvalidate::JobRun got;
        EXPECT_FALSE(qifvalidate::Decoded(bad, got)) << c.what;
    }
    qifvalidate::JobRun got;
    ASSERT_TRUE(qifvalidate::Decoded(payload, got));
    EXPECT_EQ(got.result.diagnostics.size(), 1u);
}

}  // namespace
