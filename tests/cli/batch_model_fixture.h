// A hand-made set of results that holds every outcome and hostile text,
// for the tests of the renderers.
#ifndef QIF_VALIDATE_BATCH_MODEL_FIXTURE_H
#define QIF_VALIDATE_BATCH_MODEL_FIXTURE_H

#include <string>

#include "batch_results.h"

namespace batchtest {

// A name and a message with markup, quotes, a control character, a byte
// that is no UTF-8, a CDATA end and a line break.
inline const std::string kHostileName = "we<ird>&\"'\x01\xFF]]>.qif";
inline const std::string kHostileText = "bad \"value\" <&> \x02\xFE ]]> \\ end\nnext";

inline qifvalidate::ReportSummary CleanSummary() { return {}; }

// Field by field, so that the tests do not depend on the order of the
// model's members.
inline qifvalidate::RuleFinding Finding(qifvalidate::FindingSection section, const std::string& line,
                                        const std::string& code, const std::string& text, const std::string& node,
                                        const std::string& check = "")
{
    qifvalidate::RuleFinding finding{};
    finding.section = section;
    finding.line = line;
    finding.code = code;
    finding.check = check;
    finding.text = text;
    finding.node = node;
    return finding;
}

inline qifvalidate::FileResult Valid(const std::string& input)
{
    qifvalidate::FileResult file;
    file.input = input;
    file.report = "out/" + input + ".xml";
    file.summary = CleanSummary();
    file.seconds = 0.25;
    return file;
}

inline qifvalidate::FileResult SchemaErrors(const std::string& input)
{
    using namespace qifvalidate;
    FileResult file = Valid(input);
    ReportSummary& summary = *file.summary;
    summary.warnings = 1;
    summary.errors = 1;
    summary.fatalErrors = 1;
    summary.diagnostics = {{DiagnosticKind::Warning, "3", "7", "a warning", ""},
                           {DiagnosticKind::Error, "24", "54", "value 'MAYBE' not in enumeration", ""},
                           {DiagnosticKind::FatalError, "0", "0", kHostileText, ""}};
    summary.formatFindings = 1;
    summary.findings = {Finding(FindingSection::Format, "", "", "The rule checks were not run", "/")};
    return file;
}

inline qifvalidate::FileResult Findings(const std::string& input)
{
    using namespace qifvalidate;
    FileResult file = Valid(input);
    ReportSummary& summary = *file.summary;
    summary.qualityFindings = 1;
    summary.semanticFindings = 1;
    summary.findings = {Finding(FindingSection::Quality, "120", "G-SH-NM", "Over-used edge (G-SH-NM)",
                                "/QIFDocument/Product/Edge[3]{204}"),
                        Finding(FindingSection::Semantic, "", "", kHostileText, "")};
    return file;
}

inline qifvalidate::FileResult FailedToRun(const std::string& input)
{
    qifvalidate::FileResult file;
    file.input = input;
    file.report = "out/" + input + ".xml";
    file.failure = "no report written: the rule-check tool printed nothing";
    file.libraryOutput = "No root node in xsltproc.exe";
    file.toolOutput = "parser error : " + kHostileText + "\n";
    return file;
}

// Valid, with findings, failed to validate, failed to run, in this order.
inline qifvalidate::RunResults EveryOutcome()
{
    qifvalidate::RunResults results;
    results.files = {Valid("models/ok.qif"), Findings("models/edges.qif"), SchemaErrors(kHostileName),
                     FailedToRun("/abs/broken model.qif")};
    results.notes = {"skipped 'models/pipe.qif': not a regular file"};
    results.seconds = 1.5;
    return results;
}

}  // namespace batchtest

#endif
