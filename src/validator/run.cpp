#include "validator/run.h"

#include <exception>
#include <memory>
#include <new>
#include <vector>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "rulecheck/early_rule_check.h"
#include "rulecheck/rule_check_stage.h"
#include "rulecheck/transcoded_text.h"
#include "schema/xerces_platform.h"
#include "validator/report_writer.h"
#include "validator/run_findings_reader.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

using Clock = std::chrono::steady_clock;

// Releases a DOM document through its own release(); the XML library keeps
// the memory of a document and of every node it created.
struct ReportReleaser {
    void operator()(DOMDocument* document) const noexcept
    {
        if (document) document->release();
    }
};
using ReportPtr = std::unique_ptr<DOMDocument, ReportReleaser>;

void NoteReportFailure(RunFailure& failure, FailureKind kind, const char* text, const std::string& reportFile)
{
    failure.Note(kind, text + reportFile + "\n");
    failure.flush = true;
}

void NoteException(RunFailure& failure, const XMLCh* message)
{
    try {
        const TranscodedText text(message);
        failure.NoteException(text.c_str());
    } catch (...) {
        failure.NoteException("out of memory");
    }
}

// The order of a run: the document for the schema stage's section, the
// schema stage, the report started, the rule-check stage written into it,
// the report put in place. A stage that fails ends the run with no report;
// an older report file is left as it was. The rule-check tool starts before
// the schema stage where a quick read lets it see the document, and runs
// while the schema stage does (early_rule_check.h); the report is the one
// of the stages in their order.
void RunStages(const RunRequest& request, RunResult& result)
{
    StartXerces();
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    if (!xml) {
        result.failure.Note(FailureKind::XmlLibraryUnavailable, "");
        return;
    }
    ReportPtr report;
    try {
        report.reset(xml->createDocument(nullptr, u"qif_validation", nullptr, XMLPlatformUtils::fgMemoryManager));
    } catch (...) {
        NoteReportFailure(result.failure, FailureKind::ReportNotCreated, kReportNotCreatedText,
                          request.reportFile);
        return;
    }

    const RuleCheckRequest ruleChecks = RuleCheckRequestFor(request);
    auto started = Clock::now();
    std::unique_ptr<EarlyRuleCheck> early = request.overlapStages ? EarlyRuleCheck::Start(ruleChecks) : nullptr;
    QIFErrorHandler collector;
    const SchemaOutcome schema =
        RunSchemaStage(report.get(), request.inputFile, request.qifDir, collector, request.schema);
    result.diagnostics = DiagnosticsOf(collector);
    result.times.schema = Clock::now() - started;
    if (!schema.section) {
        result.failure.Note(FailureKind::XmlLibraryUnavailable, "");
        return;
    }

    // The report never replaces the document it reports on, whatever name
    // the report path gives it: the file the schema stage read, and
    // whatever the document's path leads to when the report is put in place.
    // The rule-check section streams into it; it gets its name only once
    // it is complete.
    started = Clock::now();
    ReportStream written(request.reportFile, {{request.inputFile, schema.inputIdentity}});
    written.AddTree(schema.section);
    const std::chrono::duration<double> opened = Clock::now() - started;

    started = Clock::now();
    const bool checked = FinishRuleCheckStage(written.Sections(), ruleChecks, schema, early.get(), result.failure,
                                              result.findings, &result.ruleChecks);
    result.ruleChecksOverlapped = early && early->Used();
    early.reset();
    result.times.ruleChecks = Clock::now() - started;
    if (!checked) {
        // Every way the stage fails notes why but the XML library failing.
        result.failure.Note(FailureKind::XmlLibraryUnavailable, "");
        return;
    }

    started = Clock::now();
    const ReportWrite outcome = written.Commit();
    result.times.report = opened + (Clock::now() - started);
    if (outcome == ReportWrite::Written) {
        result.reportWritten = true;
        return;
    }
    NoteReportFailure(result.failure, FailureKind::WriteFailed, kWriteFailedText, request.reportFile);
}

// Notes the exception that ended the run. Noting can run out of memory in
// turn; the failure is then an Exception with nothing noted, which prints
// as running out of memory.
void NoteEndingException(RunFailure& failure)
{
    try {
        throw;
    } catch (const XMLException& e) {
        NoteException(failure, e.getMessage());
    } catch (const DOMException& e) {
        NoteException(failure, e.getMessage());
    } catch (const SAXException& e) {
        NoteException(failure, e.getMessage());
    } catch (const OutOfMemoryException&) {
        failure.NoteException("out of memory");
    } catch (const std::bad_alloc&) {
        failure.NoteException("out of memory");
    } catch (const std::exception& e) {
        failure.NoteException(e.what());
    } catch (...) {
        failure.NoteException("unknown error");
    }
}

}  // namespace

RuleCheckRequest RuleCheckRequestFor(const RunRequest& request)
{
    RuleCheckRequest ruleChecks;
    ruleChecks.inputFile = request.inputFile;
    ruleChecks.reportFile = request.reportFile;
    ruleChecks.toolsDir = request.toolsDir;
    ruleChecks.qifDir = request.qifDir;
    ruleChecks.limits = {request.ruleCheckTimeLimit, kMaxRuleCheckOutputBytes};
    ruleChecks.limits.stop = request.stop;
    ruleChecks.linkedDocuments = request.linkedDocuments;
    ruleChecks.linkedRoot = request.linkedRoot;
    ruleChecks.sandbox = request.sandbox;
    ruleChecks.checkSettings = request.checkSettings;
    ruleChecks.keepFindings = request.keepFindings;
    return ruleChecks;
}

RunResult Run(const RunRequest& request)
{
    RunResult result;
    RunFailure& failure = result.failure;
    try {
        RunStages(request, result);
    } catch (...) {
        try {
            NoteEndingException(failure);
        } catch (...) {
            failure.kind = failure.Failed() ? failure.kind : FailureKind::Exception;
            failure.cause.clear();
            failure.outOfMemory = true;
        }
    }
    if (failure.kind == FailureKind::ToolTimedOut) failure.timeLimit = request.ruleCheckTimeLimit;
    if (failure.Failed()) {
        result.reportWritten = false;
        result.findings.clear();
    }
    return result;
}

void PrintFixedMessages(const RunFailure& failure, std::ostream& out) noexcept
{
    try {
        out << failure.printed;
        if (failure.outOfMemory) out << kExceptionText << "out of memory\n";
        if (failure.flush) out.flush();
    } catch (...) {
    }
}

}  // namespace QIFValidation
