#include "schema/linked_vetting.h"

#include <memory>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "os/input_file.h"
#include "os/utf8.h"
#include "schema/document_limits.h"
#include "schema/document_vetting.h"
#include "schema/file_input_source.h"
#include "schema/xerces_owner.h"
#include "schema/xml_version_watch.h"

using namespace xercesc;

namespace QIFValidation {
namespace {

// Nothing the linked document names is read; that it asked is enough to
// keep it from the tool.
class RefuseEverything : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier*) override
    {
        asked_ = true;
        static const XMLByte nothing[1] = {0};
        // Length 0 makes this an empty entity, so the parse can go on; false leaves the static
        // byte unowned, while the parser deletes the source itself.
        return new MemBufInputSource(nothing, 0, "refused", false);
    }
    bool Asked() const { return asked_; }

private:
    bool asked_ = false;
};

// Only fatal errors, such as broken well-formedness, count; warnings and recoverable errors do not
// affect the outcome.
class FatalSeen : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException&) override { fatal_ = true; }
    void resetErrors() override { fatal_ = false; }
    bool Fatal() const { return fatal_; }

private:
    bool fatal_ = false;
};

}  // namespace

VettedDocument VetLinkedDocument(const std::string& path)
{
    VettedDocument result;
    SecurityManager security;
    security.setEntityExpansionLimit(kMaxEntityExpansions);
    RefuseEverything resolver;
    FatalSeen errors;
    DocumentVetting vetting(os::RegularFileSize(path));
    XmlVersionWatch version;

    MemoryManager* memory = XMLPlatformUtils::fgMemoryManager;
    const XercesOwner<SAX2XMLReaderImpl> reader(new SAX2XMLReaderImpl(memory));
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgXercesSchema, false);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesLoadSchema, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setErrorHandler(&errors);
    reader->setContentHandler(&vetting);
    reader->setLexicalHandler(&vetting);
    reader->setDeclarationHandler(&vetting);
    reader->setDTDHandler(&vetting);
    reader->installAdvDocHandler(&version);
    reader->setXMLEntityResolver(&resolver);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &security);

    FileInputSource source(path, os::Utf8ToUtf16(path), kMaxAttributesPerElement);
    bool stopped = false;
    try {
        reader->parse(source);
    } catch (const DocumentLimitReached&) {
        stopped = true;
    }
    result.identity = source.OpenedFile();
    result.references = vetting.References();
    if (!result.identity)
        result.outcome = VetOutcome::NotOpened;
    else if (stopped || errors.Fatal() || !vetting.ReachedEnd())
        result.outcome = VetOutcome::NotReadToTheEnd;
    else if (version.IsXml11())
        result.outcome = VetOutcome::Xml11;
    else if (resolver.Asked() || vetting.NamesOtherFiles())
        result.outcome = VetOutcome::NamesOtherFiles;
    else if (!vetting.References().IsQifDocument())
        result.outcome = VetOutcome::NotQifDocument;
    else
        result.outcome = VetOutcome::Vetted;
    return result;
}

}  // namespace QIFValidation
