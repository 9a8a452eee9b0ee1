// Decides where every file the parser asks for comes from, so that a
// validation never touches the network and an untrusted document cannot
// make the validator read other files.
//
// The schema set under qifDir is trusted: its includes and imports are
// served from disk, a remote import is served from the local copy of the
// same name in QIFLibrary/ (the standard suggests this copy for the XML
// Signature schema) and a remote DTD named by a schema file is skipped.
// The QIF document is not trusted: its external entities and external DTD
// subset are not loaded, and its schema location hints are followed only
// into qifDir. Every refusal is reported as a diagnostic and the parse goes
// on.
#ifndef ORVEL_SCHEMA_SCHEMA_RESOLVER_H
#define ORVEL_SCHEMA_SCHEMA_RESOLVER_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "schema/file_input_source.h"
#include "schema/qif_error_handler.h"

namespace QIFValidation {

// The QIF 3 target namespace (targetNamespace of QIFDocument.xsd).
inline constexpr const char* kQifNamespace = "http://qifstandards.org/xsd/qif3";

class SchemaResolver : public xercesc::XMLEntityResolver {
public:
    SchemaResolver(std::string qifDir, QIFErrorHandler& diagnostics);

    // The value for the parser's external schema location: the QIF namespace
    // and a location that this resolver maps to qifDir's QIFDocument.xsd.
    // The location is a file URL with every unsafe byte percent-encoded, so
    // that blanks or other characters in qifDir cannot split the pair.
    const std::string& ExternalSchemaLocation() const { return externalSchemaLocation_; }

    // The source of the document to validate, registered as untrusted.
    std::unique_ptr<FileInputSource> DocumentSource(const std::string& path);

    // The source of QIFDocument.xsd itself, registered as trusted, for
    // compiling the schema set ahead of a parse.
    std::unique_ptr<xercesc::InputSource> EntrySource();

    // Every file served so far, as normalized paths, in the order asked.
    const std::vector<std::string>& ServedFiles() const { return servedFiles_; }

    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

    // True once the document asked for an external entity or DTD (which
    // was then refused).
    bool DocumentAskedForOtherFiles() const { return documentAskedForOtherFiles_; }

private:
    struct Origin {
        std::string path;
        bool trusted;
    };

    xercesc::InputSource* Serve(const std::string& path, bool trusted);
    xercesc::InputSource* Empty() const;
    void Report(bool asError, const xercesc::XMLResourceIdentifier& resource, const std::u16string& message) const;
    const Origin* OriginOf(const XMLCh* systemId) const;

    std::string qifDir_;
    std::string normalizedQifDir_;
    std::string entryPath_;
    std::u16string entryLocation_;
    std::string externalSchemaLocation_;
    QIFErrorHandler& diagnostics_;
    std::map<std::u16string, Origin> origins_;
    std::vector<std::string> servedFiles_;
    bool documentAskedForOtherFiles_ = false;
};

}  // namespace QIFValidation

#endif
