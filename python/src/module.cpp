// orvel_qif._core: the library's core run for Python. Paths come in as the
// bytes of os.fsencode, so that every file name the system takes reaches the
// run unchanged; the result goes back as plain values, which the package's
// Python side turns into its Result.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "interruptible_run.h"
#include "rulecheck/rule_check_limits.h"
#include "rulecheck/rule_check_sandbox.h"
#include "validator/environment.h"
#include "validator/run.h"

namespace py = pybind11;

namespace {

using QIFValidation::Diagnostic;
using QIFValidation::FailureKind;
using QIFValidation::Finding;

// Text from the document or the tool: UTF-8 as the stages give it, with any
// stray byte shown as U+FFFD rather than failing the whole result.
py::str Text(const std::string& utf8)
{
    PyObject* text = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

const char* KindName(Diagnostic::Kind kind)
{
    switch (kind) {
    case Diagnostic::Kind::Warning: return "warning";
    case Diagnostic::Kind::Error: return "error";
    case Diagnostic::Kind::FatalError: return "fatal error";
    }
    return "error";
}

const char* SectionName(Finding::Section section)
{
    switch (section) {
    case Finding::Section::Format: return "format";
    case Finding::Section::Quality: return "quality";
    case Finding::Section::Semantic: return "semantic";
    }
    return "format";
}

const char* FailureName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None: return "none";
    case FailureKind::ReportNotCreated: return "report not created";
    case FailureKind::ToolNotStarted: return "tool not started";
    case FailureKind::ToolTimedOut: return "tool timed out";
    case FailureKind::ToolPrintedNothing: return "tool printed nothing";
    case FailureKind::NoDocument: return "no document";
    case FailureKind::BrokenToolOutput: return "broken tool output";
    case FailureKind::WriteFailed: return "write failed";
    case FailureKind::Exception: return "exception";
    case FailureKind::XmlLibraryUnavailable: return "xml library unavailable";
    }
    return "none";
}

py::list DiagnosticsOf(const QIFValidation::RunResult& result)
{
    py::list list;
    for (const Diagnostic& d : result.diagnostics)
        list.append(py::make_tuple(KindName(d.kind), d.line, d.column, Text(d.message), Text(d.note)));
    return list;
}

py::list FindingsOf(const QIFValidation::RunResult& result)
{
    py::list list;
    for (const Finding& f : result.findings)
        list.append(py::make_tuple(SectionName(f.section), Text(f.element), Text(f.line), Text(f.code),
                                   Text(f.check), Text(f.text), Text(f.node), Text(f.document), Text(f.severity)));
    return list;
}

py::dict FailureOf(const QIFValidation::RunFailure& failure)
{
    py::dict out;
    out["kind"] = FailureName(failure.kind);
    out["printed"] = Text(failure.printed) + py::str(failure.outOfMemory ? "Exception: out of memory\n" : "");
    out["cause"] = Text(failure.cause);
    out["out_of_memory"] = failure.outOfMemory;
    out["time_limit"] = std::chrono::duration<double>(failure.timeLimit).count();
    return out;
}

// As the library reads a limit in seconds: a fraction finer than a
// millisecond rounds up, and a limit past the longest is cut to it.
std::chrono::milliseconds TimeLimit(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        throw py::value_error("timeout must be a positive, finite number of seconds");
    const double longest =
        std::chrono::duration<double, std::milli>(QIFValidation::kLongestRuleCheckTimeout).count();
    const double milliseconds = std::min(std::ceil(seconds * 1000.0), longest);
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
}

py::dict Validate(const py::bytes& input, const py::bytes& report, const py::bytes& toolsDir,
                  const py::bytes& qifDir, std::optional<double> timeoutSeconds, bool linkedDocuments,
                  const py::bytes& linkedRoot, const std::string& sandbox,
                  const std::vector<std::pair<std::string, std::string>>& settings)
{
    // The library's ORVEL_QIF_* variables first, as for every host of the
    // library; the arguments over them.
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    request.inputFile = input;
    request.reportFile = report;
    request.toolsDir = toolsDir;
    request.qifDir = qifDir;
    if (timeoutSeconds) request.ruleCheckTimeLimit = TimeLimit(*timeoutSeconds);
    request.linkedDocuments = linkedDocuments;
    request.linkedRoot = linkedRoot;
    if (sandbox.empty())
        ;  // the environment's or the library's default
    else if (sandbox == "require")
        request.sandbox = QIFValidation::SandboxMode::Required;
    else if (sandbox == "off")
        request.sandbox = QIFValidation::SandboxMode::Off;
    else if (sandbox == "auto")
        request.sandbox = QIFValidation::SandboxMode::WhereAvailable;
    else
        throw py::value_error("sandbox must be auto, require or off, not '" + sandbox + "'");

    for (const auto& [name, value] : settings)
        if (!request.checkSettings.Set(name, value))
            throw py::value_error("params: '" + name + "=" + value +
                                  "' is not a setting (names and values are ASCII letters, digits, '.', '_', '+' "
                                  "or '-', at most 64 of them)");

    orvelpython::PythonRun run = orvelpython::RunInterruptibly(request);
    if (run.interrupted) throw py::error_already_set();

    py::dict out;
    out["report_written"] = run.result.reportWritten;
    out["diagnostics"] = DiagnosticsOf(run.result);
    out["findings"] = FindingsOf(run.result);
    // Why the rule checks were not run; None when they ran.
    if (run.result.ruleChecks.Ran())
        out["rule_checks_not_run"] = py::none();
    else
        out["rule_checks_not_run"] = Text(run.result.ruleChecks.reason);
    out["failure"] = FailureOf(run.result.failure);
    if (run.reportBytes)
        out["report_xml"] = py::bytes(*run.reportBytes);
    else
        out["report_xml"] = py::none();
    py::dict times;
    times["schema"] = run.result.times.schema.count();
    times["rule_checks"] = run.result.times.ruleChecks.count();
    times["report"] = run.result.times.report.count();
    out["timings"] = times;
    return out;
}

}  // namespace

PYBIND11_MODULE(_core, module)
{
    module.doc() = "The orvel QIF validator's core run (use orvel_qif.validate).";
    module.def("validate", &Validate, py::arg("input"), py::arg("report"), py::arg("tools_dir"),
               py::arg("qif_dir"), py::arg("timeout_seconds"), py::arg("linked_documents"), py::arg("linked_root"),
               py::arg("sandbox"), py::arg("settings"),
               "Runs both stages on one document and writes its report; returns the run's values as a dict.");
    module.attr("DEFAULT_TIMEOUT_SECONDS") =
        std::chrono::duration<double>(QIFValidation::kRuleCheckTimeout).count();
    module.attr("LONGEST_TIMEOUT_SECONDS") =
        std::chrono::duration<double>(QIFValidation::kLongestRuleCheckTimeout).count();
}
