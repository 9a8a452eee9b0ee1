#include "key_reference_notes.h"

#include <string>

namespace qifvalidate {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool IsKeyNotFound(const SchemaDiagnostic& diagnostic)
{
    // Xerces' message IC_KeyNotFound, in the library's only message set
    // (English): "identity constraint key for element '%1' not found".
    const std::string& text = diagnostic.message;
    return diagnostic.kind == DiagnosticKind::Error && StartsWith(text, "identity constraint key for element '") &&
           EndsWith(text, "' not found");
}

bool IsUnresolvedReference(const RuleFinding& finding)
{
    if (finding.section != FindingSection::Semantic) return false;
    return finding.check == "X-REF" || StartsWith(finding.text, "Invalid reference: no element with id(");
}

}  // namespace qifvalidate
