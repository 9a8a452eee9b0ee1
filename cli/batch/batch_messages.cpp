#include "batch_messages.h"

#include <chrono>
#include <cstring>

namespace qifvalidate {

std::string Framed(char type, const std::string& payload)
{
    char header[kMessageHeaderBytes];
    header[0] = type;
    const std::uint64_t size = payload.size();
    std::memcpy(header + 1, &size, sizeof size);
    return std::string(header, sizeof header) + payload;
}

void ReadHeader(const char (&header)[kMessageHeaderBytes], char& type, std::uint64_t& size)
{
    type = header[0];
    std::memcpy(&size, header + 1, sizeof size);
}

namespace {

using QIFValidation::Diagnostic;
using QIFValidation::FailureKind;
using QIFValidation::Finding;
using QIFValidation::RuleCheckStatus;
using QIFValidation::RunResult;

// An enumeration as one byte; reading refuses a byte past its last value.
template <typename Enum>
void Put(Writer& out, Enum value)
{
    out.Byte(static_cast<unsigned char>(value));
}

template <typename Enum>
bool Take(Reader& in, Enum& value, Enum last)
{
    unsigned char byte = 0;
    if (!in.Byte(byte) || byte > static_cast<unsigned char>(last)) return false;
    value = static_cast<Enum>(byte);
    return true;
}

bool TakeFlag(Reader& in, bool& value)
{
    unsigned char byte = 0;
    if (!in.Byte(byte) || byte > 1) return false;
    value = byte != 0;
    return true;
}

void Put(Writer& out, const RunResult& result)
{
    out.Byte(result.reportWritten ? 1 : 0);
    out.Number(result.diagnostics.size());
    for (const Diagnostic& d : result.diagnostics) {
        Put(out, d.kind);
        out.Number(d.line);
        out.Number(d.column);
        out.Text(d.message);
        out.Text(d.note);
    }
    out.Number(result.findings.size());
    for (const Finding& f : result.findings) {
        Put(out, f.section);
        for (const std::string* text :
             {&f.element, &f.line, &f.code, &f.check, &f.severity, &f.text, &f.node, &f.document})
            out.Text(*text);
    }
    Put(out, result.ruleChecks.state);
    out.Text(result.ruleChecks.reason);
    Put(out, result.failure.kind);
    out.Text(result.failure.cause);
    out.Byte(result.failure.outOfMemory ? 1 : 0);
    out.Number(static_cast<std::uint64_t>(result.failure.timeLimit.count()));
    out.Real(result.times.schema.count());
    out.Real(result.times.ruleChecks.count());
    out.Real(result.times.report.count());
}

// Every count is bounded by the payload itself: each entry takes bytes, so
// a count that is wrong ends in a failed read, and nothing is sized up
// front from it.
bool Take(Reader& in, RunResult& result)
{
    std::uint64_t count = 0;
    if (!TakeFlag(in, result.reportWritten) || !in.Number(count)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        Diagnostic d;
        if (!Take(in, d.kind, Diagnostic::Kind::FatalError) || !in.Number(d.line) || !in.Number(d.column) ||
            !in.Text(d.message) || !in.Text(d.note))
            return false;
        result.diagnostics.push_back(std::move(d));
    }
    if (!in.Number(count)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        Finding f;
        if (!Take(in, f.section, Finding::Section::Semantic)) return false;
        for (std::string* text :
             {&f.element, &f.line, &f.code, &f.check, &f.severity, &f.text, &f.node, &f.document})
            if (!in.Text(*text)) return false;
        result.findings.push_back(std::move(f));
    }
    std::uint64_t milliseconds = 0;
    double schema = 0, ruleChecks = 0, report = 0;
    if (!Take(in, result.ruleChecks.state, RuleCheckStatus::State::NotRun) || !in.Text(result.ruleChecks.reason) ||
        !Take(in, result.failure.kind, FailureKind::XmlLibraryUnavailable) || !in.Text(result.failure.cause) ||
        !TakeFlag(in, result.failure.outOfMemory) || !in.Number(milliseconds) || !in.Real(schema) ||
        !in.Real(ruleChecks) || !in.Real(report))
        return false;
    result.failure.timeLimit = std::chrono::milliseconds(static_cast<long long>(milliseconds));
    result.times.schema = std::chrono::duration<double>(schema);
    result.times.ruleChecks = std::chrono::duration<double>(ruleChecks);
    result.times.report = std::chrono::duration<double>(report);
    return true;
}

}  // namespace

std::string Encoded(const JobRun& run)
{
    Writer out;
    out.Byte(run.written ? 1 : 0);
    out.Real(run.seconds);
    out.Text(run.failure);
    out.Text(run.libraryOutput);
    out.Text(run.toolOutput);
    Put(out, run.result);
    return out.str();
}

bool Decoded(const std::string& payload, JobRun& run)
{
    Reader in(payload);
    run = JobRun{};
    if (!TakeFlag(in, run.written) || !in.Real(run.seconds) || !in.Text(run.failure) ||
        !in.Text(run.libraryOutput) || !in.Text(run.toolOutput) || !Take(in, run.result))
        return false;
    // Nothing may follow: a longer payload is not one this program wrote.
    return in.AtEnd();
}

std::string Encoded(const JobSettings& settings)
{
    const QIFValidation::RunRequest& options = settings.options;
    Writer out;
    out.Text(settings.qifDir);
    out.Text(settings.toolsDir);
    out.Number(static_cast<std::uint64_t>(options.ruleCheckTimeLimit.count()));
    out.Byte(options.linkedDocuments ? 1 : 0);
    out.Text(options.linkedRoot);
    out.Byte(options.schema.useSchemaCache ? 1 : 0);
    out.Byte(options.schema.useGrammarImage ? 1 : 0);
    out.Byte(options.schema.ownIdentityConstraints ? 1 : 0);
    out.Byte(options.schema.diagnosticNotes ? 1 : 0);
    out.Byte(static_cast<unsigned char>(options.sandbox));
    const auto& checkSettings = options.checkSettings.Entries();
    out.Number(static_cast<std::uint64_t>(checkSettings.size()));
    for (const auto& setting : checkSettings) {
        out.Text(setting.first);
        out.Text(setting.second);
    }
    return out.str();
}

bool Decoded(const std::string& payload, JobSettings& settings)
{
    QIFValidation::RunRequest& options = settings.options;
    Reader in(payload);
    std::uint64_t milliseconds = 0;
    unsigned char linked = 0, cache = 0, image = 0, own = 0, notes = 0, sandbox = 0;
    if (!in.Text(settings.qifDir) || !in.Text(settings.toolsDir) || !in.Number(milliseconds) || !in.Byte(linked) ||
        !in.Text(options.linkedRoot) || !in.Byte(cache) || !in.Byte(image) || !in.Byte(own) || !in.Byte(notes) ||
        !in.Byte(sandbox))
        return false;
    // A mode this program does not know would run the tool as no one asked.
    if (sandbox > static_cast<unsigned char>(QIFValidation::SandboxMode::Required)) return false;
    options.sandbox = static_cast<QIFValidation::SandboxMode>(sandbox);
    options.schema.diagnosticNotes = notes != 0;
    options.ruleCheckTimeLimit = std::chrono::milliseconds(static_cast<long long>(milliseconds));
    options.linkedDocuments = linked != 0;
    options.schema.useSchemaCache = cache != 0;
    options.schema.useGrammarImage = image != 0;
    options.schema.ownIdentityConstraints = own != 0;
    std::uint64_t count = 0;
    if (!in.Number(count)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name, value;
        // Vetted again: a setting the library refuses fails the worker.
        if (!in.Text(name) || !in.Text(value) || !options.checkSettings.Set(name, value)) return false;
    }
    return true;
}

std::string Number(std::uint64_t value)
{
    Writer out;
    out.Number(value);
    return out.str();
}

}  // namespace qifvalidate
