#include "report_summary.h"

#include <fstream>
#include <sstream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "xerces_session.h"
#include "xml_text.h"

using namespace xercesc;

namespace qifvalidate {

namespace {

// Keeps the first fatal error, so that a broken report is named with the
// place where it breaks.
class FirstFatalError : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& e) override
    {
        if (!message.empty()) return;
        message = "line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) +
                  ": " + ToUtf8(e.getMessage());
    }
    void resetErrors() override { message.clear(); }

    std::string message;
};

bool HasName(const DOMNode* node, const XMLCh* name)
{
    return node->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(node->getNodeName(), name);
}

const DOMElement* ChildElement(const DOMNode* parent, const XMLCh* name)
{
    for (const DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (HasName(child, name)) return static_cast<const DOMElement*>(child);
    }
    return nullptr;
}

std::size_t CountChildElements(const DOMNode* parent, const XMLCh* name = nullptr)
{
    std::size_t count = 0;
    for (const DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        if (!name || XMLString::equals(child->getNodeName(), name)) ++count;
    }
    return count;
}

// A summary line per diagnostic: a message that spans lines would break the
// file:line:column form that editors and CI logs parse.
std::string OnOneLine(const std::string& text)
{
    std::string result;
    bool pendingBlank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) result += ' ';
        pendingBlank = false;
        result += c;
    }
    return result;
}

void CollectDiagnostics(const DOMElement* list, DiagnosticKind kind, std::vector<SchemaDiagnostic>& out)
{
    for (const DOMNode* child = list->getFirstChild(); child; child = child->getNextSibling()) {
        if (!HasName(child, u"SaxParserException")) continue;
        const auto* element = static_cast<const DOMElement*>(child);
        out.push_back({kind, ToUtf8(element->getAttribute(u"line")), ToUtf8(element->getAttribute(u"column")),
                       OnOneLine(ToUtf8(element->getTextContent())),
                       OnOneLine(ToUtf8(element->getAttribute(u"note")))});
    }
}

bool IsLineNumber(const std::string& text)
{
    if (text.empty() || text.size() > 20 || text[0] == '0') return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void CollectFindings(const DOMElement* section, FindingSection kind, std::vector<RuleFinding>& out)
{
    for (const DOMNode* child = section->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        const auto* element = static_cast<const DOMElement*>(child);
        RuleFinding finding{kind, {}, {}, {}, {}, {}, {}};
        const std::string line = ToUtf8(element->getAttribute(u"line"));
        if (IsLineNumber(line)) finding.line = line;
        finding.code = OnOneLine(ToUtf8(element->getAttribute(u"code")));
        finding.check = OnOneLine(ToUtf8(element->getAttribute(u"check")));
        finding.document = OnOneLine(ToUtf8(element->getAttribute(u"document")));
        finding.severity = SeverityFromText(ToUtf8(element->getAttribute(u"severity")));
        const DOMElement* report = ChildElement(element, u"Report");
        const DOMElement* node = ChildElement(element, u"Node");
        finding.text = OnOneLine(ToUtf8((report ? report : element)->getTextContent()));
        if (node) finding.node = OnOneLine(ToUtf8(node->getTextContent()));
        // An element of another kind is still a finding; its name says what
        // it is when it holds no text.
        if (finding.text.empty()) finding.text = "<" + ToUtf8(element->getNodeName()) + ">";
        out.push_back(std::move(finding));
    }
}

ReportReadResult Failure(const std::string& message) { return {std::nullopt, message}; }

// The six elements that every report has; any one missing means the file
// is not a report of this validator.
ReportReadResult Summarize(const DOMElement* root, const std::string& name)
{
    const std::string notAReport = "'" + name + "' is not a validation report: ";
    if (!root || !XMLString::equals(root->getNodeName(), u"qif_validation"))
        return Failure(notAReport + "its root is not qif_validation");
    const DOMElement* schema = ChildElement(root, u"XSDValidation");
    const DOMElement* rules = ChildElement(root, u"XSLTValidation");
    if (!schema) return Failure(notAReport + "no XSDValidation");
    if (!rules) return Failure(notAReport + "no XSLTValidation");

    const DOMElement* warnings = ChildElement(schema, u"Warnings");
    const DOMElement* errors = ChildElement(schema, u"Errors");
    const DOMElement* fatalErrors = ChildElement(schema, u"FatalErrors");
    if (!warnings) return Failure(notAReport + "no XSDValidation/Warnings");
    if (!errors) return Failure(notAReport + "no XSDValidation/Errors");
    if (!fatalErrors) return Failure(notAReport + "no XSDValidation/FatalErrors");

    const DOMElement* format = ChildElement(rules, u"CheckFormat");
    const DOMElement* quality = ChildElement(rules, u"CheckQuality");
    const DOMElement* semantic = ChildElement(rules, u"CheckSemantic");
    if (!format) return Failure(notAReport + "no XSLTValidation/CheckFormat");
    if (!quality) return Failure(notAReport + "no XSLTValidation/CheckQuality");
    if (!semantic) return Failure(notAReport + "no XSLTValidation/CheckSemantic");

    ReportSummary summary;
    summary.warnings = CountChildElements(warnings, u"SaxParserException");
    summary.errors = CountChildElements(errors, u"SaxParserException");
    summary.fatalErrors = CountChildElements(fatalErrors, u"SaxParserException");
    // Every element below a section is one finding, whatever the stylesheet
    // calls it: an unknown kind of finding must not pass as clean.
    summary.formatFindings = CountChildElements(format);
    summary.qualityFindings = CountChildElements(quality);
    summary.semanticFindings = CountChildElements(semantic);
    CollectDiagnostics(warnings, DiagnosticKind::Warning, summary.diagnostics);
    CollectDiagnostics(errors, DiagnosticKind::Error, summary.diagnostics);
    CollectDiagnostics(fatalErrors, DiagnosticKind::FatalError, summary.diagnostics);
    CollectFindings(format, FindingSection::Format, summary.findings);
    CollectFindings(quality, FindingSection::Quality, summary.findings);
    CollectFindings(semantic, FindingSection::Semantic, summary.findings);
    return {summary, {}};
}

}  // namespace

FindingSeverity SeverityFromText(const std::string& text)
{
    if (text == "error") return FindingSeverity::Error;
    if (text == "info") return FindingSeverity::Info;
    return FindingSeverity::Warning;
}

const char* SeverityName(FindingSeverity severity)
{
    switch (severity) {
    case FindingSeverity::Error: return "error";
    case FindingSeverity::Warning: return "warning";
    case FindingSeverity::Info: return "info";
    }
    return "warning";
}

ReportReadResult ParseReportSummary(const std::string& reportText, const std::string& reportName)
{
    // Outside the try block: the handlers below still transcode messages.
    std::optional<XercesSession> session;
    try {
        session.emplace();
    } catch (...) {
        return Failure("cannot start the XML library");
    }
    try {
        FirstFatalError handler;
        // The parser and its document must go before the session ends.
        XercesDOMParser parser;
        parser.setDoNamespaces(false);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        // A report never needs anything outside itself.
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setErrorHandler(&handler);
        const MemBufInputSource source(reinterpret_cast<const XMLByte*>(reportText.data()), reportText.size(),
                                       u"report");
        parser.parse(source);
        if (!handler.message.empty() || parser.getErrorCount() != 0)
            return Failure("cannot read the report '" + reportName +
                           "': " + (handler.message.empty() ? std::string("not well-formed") : handler.message));
        const DOMDocument* document = parser.getDocument();
        return Summarize(document ? document->getDocumentElement() : nullptr, reportName);
    } catch (const OutOfMemoryException&) {
        return Failure("cannot read the report '" + reportName + "': out of memory");
    } catch (const XMLException& e) {
        return Failure("cannot read the report '" + reportName + "': " + ToUtf8(e.getMessage()));
    } catch (const DOMException& e) {
        return Failure("cannot read the report '" + reportName + "': " + ToUtf8(e.getMessage()));
    }
}

ReportReadResult ReadReportSummary(const std::string& reportPath)
{
    return ReadReportSummary(reportPath, reportPath);
}

ReportReadResult ReadReportSummary(const std::string& reportPath, const std::string& reportName)
{
    // Read here rather than by the parser from a file name: the XML library
    // would convert the name through the locale, and the name is UTF-8 bytes
    // that must reach the file system unchanged.
    std::ifstream in(reportPath, std::ios::binary);
    if (!in) return Failure("cannot open the report '" + reportName + "'");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Failure("cannot read the report '" + reportName + "'");
    return ParseReportSummary(text.str(), reportName);
}

}  // namespace qifvalidate
