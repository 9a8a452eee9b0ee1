#include "batch_messages.h"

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

std::string Encoded(const JobRun& run)
{
    Writer out;
    out.Byte(run.written ? 1 : 0);
    out.Real(run.seconds);
    out.Text(run.reportBytes);
    out.Text(run.failure);
    out.Text(run.libraryOutput);
    out.Text(run.toolOutput);
    return out.str();
}

bool Decoded(const std::string& payload, JobRun& run)
{
    Reader in(payload);
    unsigned char written = 0;
    if (!in.Byte(written) || !in.Real(run.seconds) || !in.Text(run.reportBytes) || !in.Text(run.failure) ||
        !in.Text(run.libraryOutput) || !in.Text(run.toolOutput))
        return false;
    run.written = written != 0;
    return true;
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
