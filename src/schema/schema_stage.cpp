#include "schema/schema_stage.h"

#include <memory>

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "os/input_file.h"
#include "os/utf8.h"
#include "schema/bounded_diagnostics.h"
#include "schema/document_limits.h"
#include "schema/diagnostic_notes.h"
#include "schema/document_vetting.h"
#include "schema/exception_elements.h"
#include "schema/identity_reader.h"
#include "schema/schema_cache.h"
#include "schema/schema_resolver.h"
#include "schema/xml_version_watch.h"
#include "schema/xerces_owner.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

constexpr char16_t kNotReadToTheEnd[] =
    u"The rule checks were not run: the schema validation could not read the document to its end as "
    u"well-formed XML (see its fatal errors).";
constexpr char16_t kXml11[] =
    u"The rule checks were not run: the document is XML 1.1, which the rule-check tool cannot read.";
constexpr char16_t kNamesOtherFiles[] =
    u"The rule checks were not run: the document declares external entities or an external DTD, which "
    u"the rule-check tool would read from other files.";

// The reader is the library's SAX2 implementation itself: only it takes the
// resolver interface that sees every kind of request (schemas included).
// No tree is built: the schema stage wants the diagnostics alone, and a
// document's tree would cost many times the document's size.
//
// With the project's identity-constraint engine, the reader checks the
// schema's keys and references itself, giving the library's diagnostics at
// a fraction of the library's cost (see identity_engine.h).
XercesOwner<SAX2XMLReaderImpl> MakeReader(XMLGrammarPool* compiledSchemaSet, bool ownIdentityConstraints)
{
    MemoryManager* memory = XMLPlatformUtils::fgMemoryManager;
    XercesOwner<SAX2XMLReaderImpl> reader(ownIdentityConstraints
                                              ? new IdentityCheckingReader(memory, compiledSchemaSet)
                                              : new SAX2XMLReaderImpl(memory, compiledSchemaSet));
    // The QIF schema comes from the compiled set instead of its files.
    if (compiledSchemaSet) reader->setFeature(XMLUni::fgXercesUseCachedGrammarInParse, true);
    reader->setFeature(XMLUni::fgSAX2CoreValidation, true);
    reader->setFeature(XMLUni::fgXercesDynamic, false);  // validate always, grammar or not
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgXercesSchema, true);
    // Every file comes through the resolver; the library's own resolution
    // (which would fetch URLs) is never used.
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    return reader;
}

}  // namespace

SchemaOutcome RunSchemaStage(DOMDocument* report, const std::string& inputFile, const std::string& qifDir,
                             QIFErrorHandler& diagnosticsSeen, const SchemaStageOptions& options)
{
    // Declared before the reader, which only refers to them.
    SecurityManager security;
    security.setEntityExpansionLimit(kMaxEntityExpansions);
    SchemaResolver resolver(qifDir, diagnosticsSeen);
    const std::optional<std::uint64_t> documentBytes = os::RegularFileSize(inputFile);
    DocumentVetting vetting(documentBytes);
    NoteContext notes;
    notes.parse = &vetting;
    notes.fileBytes = documentBytes;
    // A pipe's first bytes would be lost to the parse.
    if (documentBytes && options.diagnosticNotes) notes.fileHead = FileHead(inputFile);
    XmlVersionWatch version;
    const std::u16string schemaLocation = os::Utf8ToUtf16(resolver.ExternalSchemaLocation());

    // Kept alive through the parse, whatever another thread does meanwhile.
    const std::shared_ptr<const CompiledSchemaSet> schemaSet =
        options.useSchemaCache ? CompiledSchemaSetFor(qifDir, options.useGrammarImage) : nullptr;
    const XercesOwner<SAX2XMLReaderImpl> reader =
        MakeReader(schemaSet ? schemaSet->Pool() : nullptr, options.ownIdentityConstraints);
    notes.reader = reader.get();
    if (auto* identityReader = dynamic_cast<IdentityCheckingReader*>(reader.get()))
        identityReader->KeepContentPositions(options.diagnosticNotes);
    BoundedDiagnostics diagnostics(diagnosticsSeen, kMaxDiagnostics, options.diagnosticNotes ? &notes : nullptr);
    reader->setErrorHandler(&diagnostics);
    reader->setContentHandler(&vetting);
    reader->setLexicalHandler(&vetting);
    reader->setDeclarationHandler(&vetting);
    reader->setDTDHandler(&vetting);
    reader->installAdvDocHandler(&version);
    reader->setXMLEntityResolver(&resolver);
    reader->setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation,
                        const_cast<char16_t*>(schemaLocation.c_str()));
    reader->setProperty(XMLUni::fgXercesSecurityManager, &security);

    // A collector that outlives the run would otherwise report an earlier
    // run's diagnostics again.
    diagnosticsSeen.resetErrors();
    // The document is opened through the OS layer, not by the library, so
    // that any UTF-8 path works whatever the process locale is.
    const std::unique_ptr<FileInputSource> document = resolver.DocumentSource(inputFile);
    try {
        reader->parse(*document);
    } catch (const DocumentLimitReached& limit) {
        diagnosticsSeen.fatalError(SAXParseException(limit.message.c_str(), document->getPublicId(),
                                                     document->getSystemId(), limit.line, limit.column));
    }

    if (options.diagnosticNotes) AddDocumentElementNotes(diagnosticsSeen, vetting);

    SchemaOutcome outcome;
    // The report must never replace the file read here, whatever name the
    // report path gives it.
    outcome.inputIdentity = document->OpenedFile();
    outcome.references = vetting.References();

    // Only a document read to its end as well-formed XML 1.0, naming no
    // other file, goes to the rule-check tool: what the schema stage could
    // not read, it could not vet either, and XML 1.1 the tool cannot read.
    if (!diagnosticsSeen.FatalErrors().empty() || !vetting.ReachedEnd())
        outcome.ruleCheckRefusal = kNotReadToTheEnd;
    else if (version.IsXml11())
        outcome.ruleCheckRefusal = kXml11;
    else if (resolver.DocumentAskedForOtherFiles() || vetting.NamesOtherFiles())
        outcome.ruleCheckRefusal = kNamesOtherFiles;

    DOMElement* section = report->createElement(u"XSDValidation");
    if (!section) return outcome;
    if (DOMElement* list =
            CreateExceptionListElement(report, diagnosticsSeen, QIFErrorHandler::List::Warnings, u"Warnings"))
        section->appendChild(list);
    if (DOMElement* list =
            CreateExceptionListElement(report, diagnosticsSeen, QIFErrorHandler::List::Errors, u"Errors"))
        section->appendChild(list);
    if (DOMElement* list = CreateExceptionListElement(report, diagnosticsSeen, QIFErrorHandler::List::FatalErrors,
                                                      u"FatalErrors"))
        section->appendChild(list);
    outcome.section = section;
    return outcome;
}

}  // namespace QIFValidation
