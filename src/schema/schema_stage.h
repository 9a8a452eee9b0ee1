// The schema stage: validates the document against the QIF schema set and
// builds the report's XSDValidation section. What the rule-check stage
// needs to know about the document comes back with the section.
#ifndef ORVEL_SCHEMA_SCHEMA_STAGE_H
#define ORVEL_SCHEMA_SCHEMA_STAGE_H

#include <optional>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "os/file_identity.h"
#include "schema/external_references.h"
#include "schema/qif_error_handler.h"

namespace QIFValidation {

// The switches of the schema stage; each has an environment variable that
// the public class reads (validator/environment.h).
struct SchemaStageOptions {
    // Keep the compiled schema set for later runs (schema_cache.h).
    bool useSchemaCache = true;
    // Load the set from its grammar image where one matches the files.
    bool useGrammarImage = true;
    // The project's identity-constraint engine instead of the library's
    // own check (identity_reader.h). On: the equivalence test shows it gives
    // the library's diagnostics on every sample and on every broken
    // document it makes, at a fraction of the cost.
    bool ownIdentityConstraints = true;
    // A note beside each diagnostic whose cause the parse can name
    // (diagnostic_notes.h). Off only to measure what the notes cost.
    bool diagnosticNotes = true;
};

struct SchemaOutcome {
    // Not yet attached to the report root; null when the report document
    // yielded no element.
    xercesc::DOMElement* section = nullptr;
    // Why the rule-check tool must not see this document (it could not be
    // read to its end, it is XML 1.1, or it names other files that the
    // tool would read); empty when the tool may run.
    std::u16string ruleCheckRefusal;
    // The file the stage read, so that the report never replaces it and
    // the tool reads the same file.
    std::optional<os::FileIdentity> inputIdentity;
    // The document's ExternalQIFReferences entries, for linked documents.
    ExternalReferences references;
};

// Parses `inputFile` with `diagnostics` collecting what the parser reports
// (reset first) and builds the section with `report`. The XML library must
// be started. Exceptions of the XML library pass to the caller.
SchemaOutcome RunSchemaStage(xercesc::DOMDocument* report, const std::string& inputFile, const std::string& qifDir,
                             QIFErrorHandler& diagnostics, const SchemaStageOptions& options);

}  // namespace QIFValidation

#endif
