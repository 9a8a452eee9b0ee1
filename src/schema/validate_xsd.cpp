#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMEntity.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "schema/exception_elements.h"
#include "schema/schema_resolver.h"
#include "validator/qif_validator_impl.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

// Entity expansions allowed in one document. Real QIF documents use none;
// the limit only stops "billion laughs" documents from exhausting the host.
constexpr XMLSize_t kEntityExpansionLimit = 100000;

// An external DTD subset, or an external general entity declared in the
// internal subset, whether the document uses it or not.
bool DeclaresExternalEntities(const DOMDocument* document)
{
    const DOMDocumentType* doctype = document ? document->getDoctype() : nullptr;
    if (!doctype) return false;
    if (doctype->getSystemId() && *doctype->getSystemId()) return true;
    const DOMNamedNodeMap* entities = doctype->getEntities();
    for (XMLSize_t i = 0; entities && i < entities->getLength(); ++i) {
        const auto* entity = static_cast<const DOMEntity*>(entities->item(i));
        if (entity->getSystemId() && *entity->getSystemId()) return true;
    }
    return false;
}

}  // namespace

DOMElement* QIFValidatorImpl::ValidateXSD()
{
    // Declared before the parser, which only refers to them.
    SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    SchemaResolver resolver(qifDir, *errorHandler);

    XercesDOMParser parser;
    parser.setErrorHandler(errorHandler.get());
    parser.setValidationScheme(XercesDOMParser::Val_Always);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setExternalSchemaLocation(resolver.ExternalSchemaLocation().c_str());
    // Every file comes through the resolver; the library's own resolution
    // (which would fetch URLs) is never used.
    parser.setXMLEntityResolver(&resolver);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&security);

    // The document is opened through the OS layer, not by the library, so
    // that any UTF-8 path works whatever the process locale is.
    // The collector outlives the run; without this a second run on the same
    // validator would report the first run's diagnostics again.
    errorHandler->resetErrors();
    const std::unique_ptr<InputSource> document = resolver.DocumentSource(inputFile);
    parser.parse(*document);
    documentNamesOtherFiles =
        resolver.DocumentAskedForOtherFiles() || DeclaresExternalEntities(parser.getDocument());

    DOMDocument* report = reportDocument.get();
    DOMElement* section = report->createElement(u"XSDValidation");
    if (!section) return nullptr;
    if (DOMElement* list = CreateExceptionListElement(report, errorHandler->Warnings(), u"Warnings"))
        section->appendChild(list);
    if (DOMElement* list = CreateExceptionListElement(report, errorHandler->Errors(), u"Errors"))
        section->appendChild(list);
    if (DOMElement* list = CreateExceptionListElement(report, errorHandler->FatalErrors(), u"FatalErrors"))
        section->appendChild(list);
    return section;
}

}  // namespace QIFValidation
