// Reads a linked QIF document to its end before the rule-check tool may
// open it, under the same limits and rules as the document being
// validated: xsltproc substitutes entities and loads the DTD of every file
// it opens, so a file it is given must have been read whole, as
// well-formed XML that names no other file. The document being validated
// gets the same read when the tool starts before its schema stage
// (rulecheck/early_rule_check.h).
#ifndef ORVEL_SCHEMA_LINKED_VETTING_H
#define ORVEL_SCHEMA_LINKED_VETTING_H

#include <optional>
#include <string>

#include "os/file_identity.h"
#include "schema/external_references.h"

namespace QIFValidation {

enum class VetOutcome {
    Vetted,           // read to its end, well-formed XML 1.0, names no other file, a QIF document
    NotOpened,        // the file could not be opened
    NotReadToTheEnd,  // not well-formed, or past one of the document limits
    Xml11,            // read to its end, but XML 1.1, which the tool cannot read
    NamesOtherFiles,  // an external DTD subset, an external or unparsed entity
    NotQifDocument,   // well-formed, but its root is not the QIF QIFDocument
};

struct VettedDocument {
    VetOutcome outcome = VetOutcome::NotOpened;
    ExternalReferences references;
    std::optional<os::FileIdentity> identity;  // the file that was read
};

// No schema validation: the report's schema section is the validated
// document's alone, and the rule checks do not need a valid document.
// The caller has made sure that `path` is a regular file.
VettedDocument VetLinkedDocument(const std::string& path);

}  // namespace QIFValidation

#endif
