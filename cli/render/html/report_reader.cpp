// The one reader of a written XML report: streaming (a report can hold
// 10,000 diagnostics), into the results model that Run() gives, for the
// pages of reports made elsewhere (the page driver, the page's tests).
// qif-validate itself renders from its runs' results and reads no report.
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "file_source.h"
#include "html_report.h"
#include "report_limits.h"

using namespace xercesc;

namespace qifvalidate {

namespace {

using QIFValidation::Diagnostic;
using QIFValidation::Finding;

class XercesSession {
public:
    XercesSession() { XMLPlatformUtils::Initialize(); }
    ~XercesSession() { XMLPlatformUtils::Terminate(); }
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

std::string ToUtf8(const XMLCh* text)
{
    if (!text || !*text) return {};
    TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::uint64_t ParseCount(const std::string& text)
{
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

struct ReportBroken {
    std::string reason;
};

// Text kept up to the page's bound of one item's text.
void Append(std::string& text, const std::string& piece)
{
    if (text.size() >= html::kMaxItemTextBytes) return;
    text += piece;
    if (text.size() > html::kMaxItemTextBytes) text.resize(html::kMaxItemTextBytes);
}

class ReportHandler : public DefaultHandler {
public:
    explicit ReportHandler(ReportResults& results) : results_(results) {}

    void startElement(const XMLCh*, const XMLCh* localname, const XMLCh*, const Attributes& attrs) override
    {
        const std::string name = ToUtf8(localname);
        stack_.push_back(name);
        const std::size_t depth = stack_.size();
        if (depth == 1 && name != "qif_validation") throw ReportBroken{"the file is not a validation report"};
        if (depth == 3) list_ = false;
        if (depth == 3 && stack_[1] == "XSDValidation") {
            if (name == "Warnings")
                diagnosticKind_ = Diagnostic::Kind::Warning;
            else if (name == "Errors")
                diagnosticKind_ = Diagnostic::Kind::Error;
            else if (name == "FatalErrors")
                diagnosticKind_ = Diagnostic::Kind::FatalError;
            else
                return;
            ++sections_;
            list_ = true;
        } else if (depth == 3 && stack_[1] == "XSLTValidation") {
            if (name == "CheckFormat")
                section_ = Finding::Section::Format;
            else if (name == "CheckQuality")
                section_ = Finding::Section::Quality;
            else if (name == "CheckSemantic")
                section_ = Finding::Section::Semantic;
            else
                return;
            ++sections_;
            list_ = true;
        } else if (depth == 4 && list_ && stack_[1] == "XSDValidation" && name == "SaxParserException") {
            diagnostic_ = Diagnostic{};
            diagnostic_.kind = diagnosticKind_;
            diagnostic_.line = ParseCount(ToUtf8(attrs.getValue(u"line")));
            diagnostic_.column = ParseCount(ToUtf8(attrs.getValue(u"column")));
            diagnostic_.note = ToUtf8(attrs.getValue(u"note"));
            inItem_ = true;
        } else if (depth == 4 && list_ && stack_[1] == "XSLTValidation") {
            finding_ = Finding{};
            finding_.section = section_;
            finding_.element = name;
            finding_.line = ToUtf8(attrs.getValue(u"line"));
            finding_.code = ToUtf8(attrs.getValue(u"code"));
            finding_.check = ToUtf8(attrs.getValue(u"check"));
            finding_.severity = ToUtf8(attrs.getValue(u"severity"));
            finding_.document = ToUtf8(attrs.getValue(u"document"));
            hasReport_ = false;
            inItem_ = true;
        } else if (inItem_ && depth == 5 && stack_[1] == "XSLTValidation") {
            child_ = name == "Report" ? Child::Report : name == "Node" ? Child::Node : Child::Other;
            if (child_ == Child::Report) hasReport_ = true;
        }
    }

    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        const std::size_t depth = stack_.size();
        if (inItem_ && depth == 5) child_ = Child::Other;
        if (inItem_ && depth == 4) {
            if (stack_[1] == "XSDValidation") {
                diagnostic_.message = std::move(all_);
                results_.diagnostics.push_back(std::move(diagnostic_));
            } else {
                finding_.text = hasReport_ ? std::move(report_) : std::move(all_);
                finding_.node = std::move(node_);
                results_.findings.push_back(std::move(finding_));
            }
            all_.clear();
            report_.clear();
            node_.clear();
            inItem_ = false;
        }
        stack_.pop_back();
    }

    void characters(const XMLCh* chars, const XMLSize_t length) override
    {
        if (!inItem_) return;
        const std::u16string piece(chars, length);
        const std::string text = ToUtf8(piece.c_str());
        Append(all_, text);
        if (child_ == Child::Report) Append(report_, text);
        if (child_ == Child::Node) Append(node_, text);
    }

    void fatalError(const SAXParseException& e) override
    {
        throw ReportBroken{"the report is not well-formed (line " + std::to_string(e.getLineNumber()) + ": " +
                           ToUtf8(e.getMessage()) + ")"};
    }

    int Sections() const { return sections_; }

private:
    enum class Child { Other, Report, Node };

    ReportResults& results_;
    std::vector<std::string> stack_;
    Diagnostic::Kind diagnosticKind_ = Diagnostic::Kind::Error;
    Finding::Section section_ = Finding::Section::Format;
    bool list_ = false;  // inside one of the six lists
    bool inItem_ = false;
    Diagnostic diagnostic_;
    Finding finding_;
    bool hasReport_ = false;
    Child child_ = Child::Other;
    std::string all_;     // the item's whole text
    std::string report_;  // its Report child's
    std::string node_;    // its Node child's
    int sections_ = 0;
};

struct ReaderDeleter {
    void operator()(SAX2XMLReader* reader) const { delete reader; }
};

}  // namespace

bool ReadReportResults(const std::string& reportPath, ReportResults& results, std::string& error)
{
    results = ReportResults{};
    XercesSession session;
    SecurityManager security;
    security.setEntityExpansionLimit(1000);
    std::unique_ptr<SAX2XMLReader, ReaderDeleter> reader(XMLReaderFactory::createXMLReader());
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
    ReportHandler handler(results);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    html::TeeFile file(reportPath, nullptr);
    if (!file.Open()) {
        error = reportPath + ": cannot open the report";
        return false;
    }
    html::TeeSource source(file);
    try {
        reader->parse(source);
    } catch (const ReportBroken& broken) {
        error = reportPath + ": " + broken.reason;
        return false;
    } catch (const XMLException& e) {
        error = reportPath + ": " + ToUtf8(e.getMessage());
        return false;
    }
    if (handler.Sections() != 6) {
        error = reportPath + ": the report lacks one of its six sections";
        return false;
    }
    return true;
}

bool ReadHtmlReportItems(const std::string& reportPath, HtmlReportInput& input, std::string& error)
{
    ReportResults results;
    if (!ReadReportResults(reportPath, results, error)) return false;
    FillHtmlReportInput(results.diagnostics, results.findings, input);
    return true;
}

}  // namespace qifvalidate
