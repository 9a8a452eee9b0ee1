// Reads the items of a written XML report for the page, streaming: a report
// can hold 10,000 diagnostics.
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
#include "verdict_words.h"

using namespace xercesc;

namespace qifvalidate {

namespace {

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

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

struct ReportBroken {
    std::string reason;
};

class ReportHandler : public DefaultHandler {
public:
    explicit ReportHandler(HtmlReportInput& input) : input_(input) {}

    void startElement(const XMLCh*, const XMLCh* localname, const XMLCh*, const Attributes& attrs) override
    {
        const std::string name = ToUtf8(localname);
        stack_.push_back(name);
        const std::size_t depth = stack_.size();
        if (depth == 1 && name != "qif_validation") throw ReportBroken{"the file is not a validation report"};
        if (depth == 3 && stack_[1] == "XSDValidation") {
            if (name == "Warnings")
                kind_ = HtmlItemKind::SchemaWarning;
            else if (name == "Errors")
                kind_ = HtmlItemKind::SchemaError;
            else if (name == "FatalErrors")
                kind_ = HtmlItemKind::SchemaFatalError;
            else
                return;
            ++sections_;
        } else if (depth == 3 && stack_[1] == "XSLTValidation") {
            if (name == "CheckFormat")
                kind_ = HtmlItemKind::Format;
            else if (name == "CheckQuality")
                kind_ = HtmlItemKind::Quality;
            else if (name == "CheckSemantic")
                kind_ = HtmlItemKind::Semantic;
            else
                return;
            ++sections_;
        } else if (depth == 4 && (stack_[1] == "XSDValidation" || stack_[1] == "XSLTValidation")) {
            Count();
            if (input_.items.size() >= html::kMaxPageItems) {
                item_ = nullptr;
                return;
            }
            input_.items.push_back(HtmlReportItem{});
            item_ = &input_.items.back();
            item_->kind = kind_;
            item_->line = ParseCount(ToUtf8(attrs.getValue(u"line")));
            item_->column = ParseCount(ToUtf8(attrs.getValue(u"column")));
            item_->code = Trimmed(ToUtf8(attrs.getValue(u"code")));
            document_ = Trimmed(ToUtf8(attrs.getValue(u"document")));
            note_ = stack_[1] == "XSDValidation" ? Trimmed(ToUtf8(attrs.getValue(u"note"))) : std::string();
            text_.clear();
        }
        if (item_ && depth == 5) text_.clear();
    }

    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        const std::size_t depth = stack_.size();
        if (item_ && depth == 5 && stack_[1] == "XSLTValidation") {
            if (stack_[4] == "Report")
                item_->message = Trimmed(text_);
            else if (stack_[4] == "Node")
                item_->nodePath = Trimmed(text_);
        } else if (item_ && depth == 4) {
            if (stack_[1] == "XSDValidation" || item_->message.empty()) {
                if (item_->message.empty()) item_->message = Trimmed(text_);
            }
            // The page shows the diagnostic and its note as one text.
            if (!note_.empty()) item_->message += (item_->message.empty() ? "note: " : "; note: ") + note_;
            if (item_->code.empty()) item_->code = CodeInMessage(item_->message);
            // A finding of a linked document: its line and path are in that
            // file, so the page shows neither this document's lines nor an
            // element of this model for it; the path keeps the file's name.
            if (!document_.empty()) {
                item_->message = "[" + document_ + "] " + item_->message;
                item_->line = 0;
                item_->column = 0;
                item_->nodePath = document_ + ":" + item_->nodePath;
            }
            item_ = nullptr;
        }
        stack_.pop_back();
    }

    void characters(const XMLCh* chars, const XMLSize_t length) override
    {
        if (!item_) return;
        if (text_.size() >= html::kMaxItemTextBytes) return;
        std::u16string piece(chars, length);
        text_ += ToUtf8(piece.c_str());
        if (text_.size() > html::kMaxItemTextBytes) text_.resize(html::kMaxItemTextBytes);
    }

    void fatalError(const SAXParseException& e) override
    {
        throw ReportBroken{"the report is not well-formed (line " + std::to_string(e.getLineNumber()) + ": " +
                           ToUtf8(e.getMessage()) + ")"};
    }

    int Sections() const { return sections_; }

private:
    void Count()
    {
        HtmlReportCounts& c = input_.counts;
        switch (kind_) {
        case HtmlItemKind::SchemaWarning: ++c.warnings; break;
        case HtmlItemKind::SchemaError: ++c.errors; break;
        case HtmlItemKind::SchemaFatalError: ++c.fatalErrors; break;
        case HtmlItemKind::Format: ++c.formatFindings; break;
        case HtmlItemKind::Quality: ++c.qualityFindings; break;
        case HtmlItemKind::Semantic: ++c.semanticFindings; break;
        }
    }

    // "Over-used edge (G-SH-NM): id=225" gives "G-SH-NM".
    static std::string CodeInMessage(const std::string& message)
    {
        const std::size_t open = message.find('(');
        const std::size_t close = open == std::string::npos ? std::string::npos : message.find(')', open);
        if (close == std::string::npos || close - open < 3 || close - open > 24) return {};
        const std::string code = message.substr(open + 1, close - open - 1);
        for (const char c : code)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return {};
        return code.find('-') == std::string::npos ? std::string() : code;
    }

    HtmlReportInput& input_;
    std::vector<std::string> stack_;
    HtmlItemKind kind_ = HtmlItemKind::SchemaError;
    HtmlReportItem* item_ = nullptr;
    std::string text_;
    std::string document_;
    std::string note_;  // the current item's document attribute
    int sections_ = 0;
};

struct ReaderDeleter {
    void operator()(SAX2XMLReader* reader) const { delete reader; }
};

}  // namespace

bool ReadHtmlReportItems(const std::string& reportPath, HtmlReportInput& input, std::string& error)
{
    input.items.clear();
    input.counts = HtmlReportCounts{};
    XercesSession session;
    SecurityManager security;
    security.setEntityExpansionLimit(1000);
    std::unique_ptr<SAX2XMLReader, ReaderDeleter> reader(XMLReaderFactory::createXMLReader());
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
    ReportHandler handler(input);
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
    const HtmlReportCounts& c = input.counts;
    if (input.verdict.empty())
        input.verdict =
            std::string("is ") +
            VerdictWords(c.errors, c.fatalErrors, c.formatFindings + c.qualityFindings + c.semanticFindings);
    return true;
}

}  // namespace qifvalidate
