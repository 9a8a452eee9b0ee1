#include "schema_fixture.h"

#include <sstream>
#include <stdexcept>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "test_support.h"
#include "schema/schema_stage.h"
#include "validator/environment.h"

using namespace xercesc;

namespace schematest {

namespace {

std::vector<Diagnostic> Copy(const QIFValidation::QIFErrorHandler& collector,
                             QIFValidation::QIFErrorHandler::List which)
{
    using List = QIFValidation::QIFErrorHandler::List;
    const auto& list = which == List::Warnings ? collector.Warnings()
                       : which == List::Errors ? collector.Errors()
                                               : collector.FatalErrors();
    std::vector<Diagnostic> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back({list[i].getLineNumber(), list[i].getColumnNumber(),
                       testsupport::ToUtf8(list[i].getMessage()),
                       testsupport::ToUtf8(collector.NoteOf(which, i).c_str())});
    return out;
}

// The caller owns both the serializer and the string it writes, so each is released here, the
// string only after its conversion to UTF-8.
std::string Serialize(DOMNode* node)
{
    DOMImplementation* ls = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMLSSerializer* serializer = ls->createLSSerializer();
    XMLCh* text = serializer->writeToString(node);
    std::string result = testsupport::ToUtf8(text);
    XMLString::release(&text);
    serializer->release();
    return result;
}

}  // namespace

// Groups the lines by kind, so the output does not show in which order diagnostics of different
// kinds arrived.
std::string SchemaResult::Describe() const
{
    std::ostringstream out;
    auto dump = [&](const char* kind, const std::vector<Diagnostic>& list) {
        for (const auto& d : list) out << kind << " " << d.line << ":" << d.column << " " << d.message << "\n";
    };
    dump("warning", warnings);
    dump("error", errors);
    dump("fatal", fatalErrors);
    return out.str();
}

SchemaResult RunSchemaStage(const std::string& document, const std::string& qifDir, int runs)
{
    XMLPlatformUtils::Initialize();
    // The switches as a host's environment sets them.
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    DOMImplementation* xml = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    DOMDocument* report = xml->createDocument(nullptr, u"qif_validation", nullptr);
    QIFValidation::QIFErrorHandler collector;
    QIFValidation::SchemaOutcome outcome;
    for (int i = 0; i < runs; ++i)
        outcome = QIFValidation::RunSchemaStage(report, document, qifDir, collector, request.schema);
    SchemaResult result;
    result.warnings = Copy(collector, QIFValidation::QIFErrorHandler::List::Warnings);
    result.errors = Copy(collector, QIFValidation::QIFErrorHandler::List::Errors);
    result.fatalErrors = Copy(collector, QIFValidation::QIFErrorHandler::List::FatalErrors);
    if (outcome.section) result.sectionXml = Serialize(outcome.section);
    result.ruleCheckRefusal = testsupport::ToUtf8(outcome.ruleCheckRefusal.c_str());
    report->release();
    return result;
}

std::string EditedSample(const std::string& relativePath, const std::string& from, const std::string& to)
{
    std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + relativePath);
    const std::size_t at = text.find(from);
    // Throws instead of returning the text unchanged, so a test cannot go on with a document that
    // was never edited. Only the first occurrence is replaced.
    if (at == std::string::npos) throw std::runtime_error("marker not in sample: " + from);
    text.replace(at, from.size(), to);
    return text;
}

std::uint64_t LineOf(const std::string& text, const std::string& marker)
{
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) throw std::runtime_error("marker not found: " + marker);
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

}  // namespace schematest
