#include "sarif_report.h"

#include <algorithm>
#include <map>
#include <vector>

#include "batch_escape.h"
#include "check_catalogue.h"
#include "exit_status.h"
#include "html/verdict_words.h"
#include "problem_lines.h"

namespace qifvalidate {

namespace {

constexpr const char* kSchemaUri = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr const char* kRootBase = "%SRCROOT%";

std::string Quoted(const std::string& text) { return "\"" + JsonString(text) + "\""; }

// A line or column number from the report, when it is one SARIF accepts:
// decimal digits for a value of at least 1. Xerces gives 0 where it has no
// position; such a place is left out rather than made up.
std::string Position(const std::string& text)
{
    if (text.empty() || text.size() > 18) return {};
    for (const char c : text)
        if (c < '0' || c > '9') return {};
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// `path` below `folder` (an absolute path that starts with the folder and a
// separator): the part after it; else `path` unchanged.
std::string BelowFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || !IsAbsoluteForUri(path) || path.size() <= folder.size() + 1) return path;
    if (path.compare(0, folder.size(), folder) != 0) return path;
    const bool folderEnds = folder.back() == '/' || folder.back() == '\\';
    const std::size_t rest = folderEnds ? folder.size() : folder.size() + 1;
    const char separator = path[rest - 1];
    if (separator != '/' && separator != '\\') return path;
    return path.substr(rest);
}

// A file below the working folder is named relative to %SRCROOT%, as a file
// given by a relative path is; other absolute paths keep their file URI.
std::string ArtifactLocation(const std::string& given, const std::string& workingDirectory)
{
    const std::string path = BelowFolder(given, workingDirectory);
    std::string json = "{\"uri\": " + Quoted(PathUri(path));
    if (!IsAbsoluteForUri(path)) json += ", \"uriBaseId\": " + Quoted(kRootBase);
    return json + "}";
}

std::string Location(const std::string& path, const std::string& line, const std::string& column,
                     const std::string& workingDirectory)
{
    std::string json = "{\"physicalLocation\": {\"artifactLocation\": " + ArtifactLocation(path, workingDirectory);
    const std::string startLine = Position(line);
    if (!startLine.empty()) {
        json += ", \"region\": {\"startLine\": " + startLine;
        const std::string startColumn = Position(column);
        if (!startColumn.empty()) json += ", \"startColumn\": " + startColumn;
        json += "}";
    }
    return json + "}}";
}

const char* DiagnosticRuleId(DiagnosticKind kind)
{
    switch (kind) {
    case DiagnosticKind::Warning: return "xsd/warning";
    case DiagnosticKind::Error: return "xsd/error";
    case DiagnosticKind::FatalError: return "xsd/fatal-error";
    }
    return "xsd/error";
}

// The checks page, read once for every log of the process.
const std::vector<CatalogueEntry>& Catalogue()
{
    static const std::vector<CatalogueEntry> entries = ParseCatalogue(ChecksDocument());
    return entries;
}

// The first check the page lists under this code (or id).
const CatalogueEntry* CatalogueEntryFor(const std::string& code)
{
    for (const CatalogueEntry& entry : Catalogue())
        if (entry.code == code || entry.id == code) return &entry;
    return nullptr;
}

// The page's anchor of this code (or id), wherever the page puts it (a
// code two checks share has its anchor at one of them); else the first
// anchor of `entry` (a range such as S11–S15 is anchored at S11).
std::string AnchorFor(const std::string& code, const CatalogueEntry& entry)
{
    for (const CatalogueEntry& other : Catalogue())
        if (std::find(other.anchors.begin(), other.anchors.end(), code) != other.anchors.end()) return code;
    return entry.anchors.empty() ? std::string() : entry.anchors.front();
}

// The text of the entry's item that starts with `label`, without it.
std::string BodyItem(const CatalogueEntry& entry, const std::string& label)
{
    for (const std::string& item : entry.body)
        if (item.rfind(label, 0) == 0) return item.substr(label.size());
    return {};
}

class Rules {
public:
    Rules()
    {
        Add("xsd/warning", "A warning of the XML Schema validation against the QIF schema");
        Add("xsd/error", "An error of the XML Schema validation against the QIF schema");
        Add("xsd/fatal-error", "A fatal error: the document is not well-formed XML or could not be read on");
    }
    std::size_t IndexOf(const std::string& id, const std::string& description = "")
    {
        const auto found = index_.find(id);
        if (found != index_.end()) return found->second;
        return Add(id, description);
    }
    // A rule-check rule: its texts from the checks page where it lists the
    // code, else `fallback` alone.
    std::size_t IndexOfCheck(const std::string& id, const std::string& fallback)
    {
        const auto found = index_.find(id);
        if (found != index_.end()) return found->second;
        const CatalogueEntry* entry = CatalogueEntryFor(id);
        const std::size_t index = Add(id, entry ? entry->title : fallback);
        if (entry) {
            full_[index] = BodyItem(*entry, "Finds: ");
            help_[index] = BodyItem(*entry, "How to fix: ");
            const std::string anchor = AnchorFor(id, *entry);
            if (!anchor.empty()) helpUri_[index] = ChecksDocUrl() + ("#" + anchor);
        }
        return index;
    }
    std::string Json() const
    {
        std::string json;
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            json += std::string(i == 0 ? "" : ",\n") + "          {\"id\": " + Quoted(ids_[i]);
            if (!descriptions_[i].empty())
                json += ", \"shortDescription\": {\"text\": " + Quoted(descriptions_[i]) + "}";
            const auto full = full_.find(i);
            if (full != full_.end() && !full->second.empty())
                json += ", \"fullDescription\": {\"text\": " + Quoted(full->second) + "}";
            const auto help = help_.find(i);
            if (help != help_.end() && !help->second.empty())
                json += ", \"help\": {\"text\": " + Quoted(help->second) + "}";
            const auto helpUri = helpUri_.find(i);
            if (helpUri != helpUri_.end()) json += ", \"helpUri\": " + Quoted(helpUri->second);
            json += "}";
        }
        return json;
    }

private:
    std::size_t Add(const std::string& id, const std::string& description)
    {
        index_[id] = ids_.size();
        ids_.push_back(id);
        descriptions_.push_back(description);
        return ids_.size() - 1;
    }
    std::map<std::string, std::size_t> index_;
    std::vector<std::string> ids_;
    std::vector<std::string> descriptions_;
    std::map<std::size_t, std::string> full_;
    std::map<std::size_t, std::string> help_;
    std::map<std::size_t, std::string> helpUri_;
};

// SARIF's level for a finding's severity: info is a note.
const char* SarifLevel(FindingSeverity severity)
{
    switch (severity) {
    case FindingSeverity::Error: return "error";
    case FindingSeverity::Warning: return "warning";
    case FindingSeverity::Info: return "note";
    }
    return "warning";
}

std::string Result(const std::string& ruleId, std::size_t ruleIndex, const char* level, const std::string& message,
                   const std::string& location, const std::string& extra = "")
{
    return "    {\"ruleId\": " + Quoted(ruleId) + ", \"ruleIndex\": " + std::to_string(ruleIndex) +
           ", \"level\": \"" + level + "\", \"message\": {\"text\": " + Quoted(message) + "}, \"locations\": [" +
           location + "]" + extra + "}";
}

}  // namespace

std::string FindingRuleId(const RuleFinding& finding)
{
    if (!finding.code.empty()) return finding.code;
    if (!finding.check.empty()) return finding.check;
    return std::string("qif-check/") + SectionName(finding.section);
}

std::string SarifLog(const RunResults& results, const std::string& version, const std::string& workingDirectory)
{
    Rules rules;
    std::vector<std::string> resultJson;
    std::vector<std::string> notifications;
    for (const FileResult& file : results.files) {
        if (!file.summary) {
            notifications.push_back("          {\"level\": \"error\", \"message\": {\"text\": " +
                                    Quoted(file.input + ": " + file.failure) + "}, \"locations\": [" +
                                    Location(file.input, "", "", workingDirectory) + "]}");
            continue;
        }
        // A status, not a result: nothing in the document was found wrong.
        if (!file.summary->ruleChecksRan)
            notifications.push_back(
                "          {\"level\": \"warning\", \"message\": {\"text\": " +
                Quoted(file.input + ": " + kNotCheckedWords + ": the rule checks were not run" +
                       (file.summary->notCheckedReason.empty() ? std::string()
                                                               : ": " + file.summary->notCheckedReason)) +
                "}, \"locations\": [" + Location(file.input, "", "", workingDirectory) + "]}");
        for (const SchemaDiagnostic& diagnostic : file.summary->diagnostics) {
            const std::string id = DiagnosticRuleId(diagnostic.kind);
            resultJson.push_back(
                Result(id, rules.IndexOf(id), diagnostic.kind == DiagnosticKind::Warning ? "warning" : "error",
                       diagnostic.message.empty() ? id : WithNote(diagnostic),
                       Location(file.input, diagnostic.line, diagnostic.column, workingDirectory)));
        }
        for (const RuleFinding& finding : file.summary->findings) {
            const std::string id = FindingRuleId(finding);
            const std::string message = finding.text.empty() ? id : finding.text;
            std::string extra = ", \"properties\": {\"section\": \"" + std::string(SectionName(finding.section)) +
                                "\", \"severity\": \"" + SeverityName(finding.severity) + "\"}";
            std::string location = Location(FindingFile(file.input, finding, file.summary->linkedRoot),
                                            finding.line, "", workingDirectory);
            if (!finding.node.empty()) {
                // The element's path, for a reader that cannot show lines.
                location.pop_back();
                location += ", \"logicalLocations\": [{\"fullyQualifiedName\": " + Quoted(finding.node) +
                            ", \"kind\": \"element\"}]}";
            }
            resultJson.push_back(Result(id,
                                        rules.IndexOfCheck(id, std::string("QIF rule check, ") +
                                                                   SectionName(finding.section) + " section"),
                                        SarifLevel(finding.severity), message, location, extra));
        }
    }
    for (const std::string& note : results.notes)
        notifications.push_back("          {\"level\": \"note\", \"message\": {\"text\": " + Quoted(note) + "}}");

    const Tally tally = TallyOf(results);
    std::string json = "{\n  \"$schema\": \"" + std::string(kSchemaUri) + "\",\n  \"version\": \"2.1.0\",\n";
    json += "  \"runs\": [{\n";
    json += "    \"tool\": {\"driver\": {\"name\": \"qif-validate\", \"version\": " + Quoted(version) +
            ", \"rules\": [\n" + rules.Json() + "\n        ]}},\n";
    std::string root = PathUri(workingDirectory);
    if (root.empty() || root.back() != '/') root += '/';
    json += "    \"originalUriBaseIds\": {\"" + std::string(kRootBase) + "\": {\"uri\": " + Quoted(root) + "}},\n";
    json += "    \"invocations\": [{\"executionSuccessful\": " +
            std::string(tally.failedToRun == 0 ? "true" : "false") +
            ", \"exitCode\": " + std::to_string(ExitStatusOf(results, results.failOn)) +
            ", \"toolExecutionNotifications\": [";
    for (std::size_t i = 0; i < notifications.size(); ++i) json += (i == 0 ? "\n" : ",\n") + notifications[i];
    json += "]}],\n";
    json += "    \"artifacts\": [";
    bool first = true;
    for (const FileResult& file : results.files) {
        if (file.report.empty()) continue;  // a folder that could not be searched
        json += std::string(first ? "\n" : ",\n") +
                "      {\"location\": " + ArtifactLocation(file.input, workingDirectory) + "}";
        first = false;
    }
    json += "],\n    \"results\": [";
    for (std::size_t i = 0; i < resultJson.size(); ++i) json += (i == 0 ? "\n" : ",\n") + resultJson[i];
    json += "]\n  }]\n}\n";
    return json;
}

}  // namespace qifvalidate
