#include "validator/environment.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "rulecheck/linked_documents.h"

namespace QIFValidation {

namespace {

const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool IsText(const char* value, const char* text) { return value && std::strcmp(value, text) == 0; }

}  // namespace

void ApplyEnvironment(RunRequest& request)
{
    if (const char* value = Variable(kRuleCheckTimeoutVariable)) {
        if (const std::optional<std::chrono::milliseconds> timeout = ParseTimeoutSeconds(value))
            request.ruleCheckTimeLimit = *timeout;
    }
    if (const char* value = Variable(kLinkedDocumentsVariable))
        request.linkedDocuments = LinkedDocumentsSwitch(value);
    if (const char* value = std::getenv(kLinkedRootVariable)) request.linkedRoot = value;
    if (const char* value = std::getenv(kSandboxVariable)) request.sandbox = SandboxModeFrom(value);
    if (IsText(Variable("ORVEL_QIF_SCHEMA_CACHE"), "0")) request.schema.useSchemaCache = false;
    if (IsText(Variable("ORVEL_QIF_GRAMMAR_IMAGE"), "0")) request.schema.useGrammarImage = false;
    if (IsText(Variable("ORVEL_QIF_DIAGNOSTIC_NOTES"), "0")) request.schema.diagnosticNotes = false;
    if (IsText(Variable("ORVEL_QIF_OVERLAP"), "0")) request.overlapStages = false;
    const char* own = Variable("ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS");
    if (IsText(own, "1")) request.schema.ownIdentityConstraints = true;
    if (IsText(own, "0")) request.schema.ownIdentityConstraints = false;
}

}  // namespace QIFValidation
