#include "parameters_file_check.h"

#include <cctype>
#include <memory>

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "os/resource_paths.h"
#include "os/small_file.h"
#include "rulecheck/check_set.h"
#include "small_xml_file.h"
#include "xerces_session.h"
#include "xml_text.h"

namespace qifvalidate {

namespace {

using namespace xercesc;

std::string NormalizedSpace(const std::string& text)
{
    std::string result;
    bool gap = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            gap = !result.empty();
            continue;
        }
        if (gap) result += ' ';
        gap = false;
        result += c;
    }
    return result;
}

bool IsBooleanText(const std::string& t) { return t == "true" || t == "1" || t == "false" || t == "0"; }

// What XPath's number() reads: an optional minus, digits with at most one
// point, no exponent.
bool IsXPathNumber(const std::string& t, bool whole, double minimum)
{
    std::size_t i = t.empty() || t[0] != '-' ? 0 : 1;
    bool digits = false;
    bool point = false;
    bool fraction = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            if (point && c != '0') fraction = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    if (whole && fraction) return false;
    return std::stod(t) >= minimum;
}

std::optional<std::string> ValueProblem(const std::string& element, const std::string& name,
                                        const std::string& value)
{
    if (element == "Check") {
        if (!IsBooleanText(value)) return std::string("is not true or false");
        return std::nullopt;
    }
    if (element == "Severity") {
        if (value != "error" && value != "warning" && value != "info")
            return std::string("is not error, warning or info");
        return std::nullopt;
    }
    if (element != "Parameter") return std::string("is not a known setting");
    for (const char* known : {"CheckFormat", "CheckQuality", "CheckSemantic", "CheckLinkedDocuments"})
        if (name == known)
            return IsBooleanText(value) ? std::nullopt : std::optional<std::string>("is not true or false");
    for (const char* known : {"MinLength", "MaxLength", "MinVolume", "MinArea", "KnotTolerance", "TinyLength",
                              "MaxGap", "BoxTolerance", "VertexTolerance", "ParallelTolerance", "LimitTolerance"})
        if (name == known)
            return IsXPathNumber(value, false, 0) ? std::nullopt
                                                  : std::optional<std::string>("is not a number of at least 0");
    for (const char* known : {"MaxLinks", "MaxDegree", "MaxNumSegments", "MaxNumPatches"})
        if (name == known)
            return IsXPathNumber(value, true, 1)
                       ? std::nullopt
                       : std::optional<std::string>("is not a whole number of at least 1");
    if (name == "MaxRecursionLevel")
        return IsXPathNumber(value, true, 0) ? std::nullopt
                                             : std::optional<std::string>("is not a whole number of at least 0");
    return std::string("is not a known setting");
}

// Walks the file: a CheckParameters root whose children are Check and
// Parameter entries; the first problem wins, with the line of its entry.
class ParametersReader : public DefaultHandler {
public:
    void setDocumentLocator(const Locator* const locator) override { locator_ = locator; }
    // Without namespaces the parser gives the element's name as its qname.
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const Attributes& attributes) override
    {
        ++depth_;
        const std::string name = ToUtf8(qname);
        if (depth_ == 1) {
            if (name != "CheckParameters") Keep(Line(), "the root is <" + name + ">, not <CheckParameters>");
            return;
        }
        if (depth_ != 2) return;
        entry_ = name;
        entryLine_ = Line();
        const XMLCh* key = attributes.getValue(entry_ == "Parameter" ? u"name" : u"id");
        key_ = key ? ToUtf8(key) : std::string();
        text_.clear();
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        if (depth_-- != 2) return;
        const std::string value = NormalizedSpace(text_);
        if (const auto problem = ValueProblem(entry_, key_, value)) {
            const bool known = entry_ == "Check" || entry_ == "Severity" || entry_ == "Parameter";
            const std::string which = known ? entry_ + " '" + key_ + "'" : "<" + entry_ + ">";
            Keep(entryLine_, which + " value (" + value + ") " + *problem);
        }
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (depth_ >= 2) text_ += ToUtf8(std::u16string(chars, chars + length).c_str());
    }
    void fatalError(const SAXParseException& e) override
    {
        Keep(static_cast<unsigned long>(e.getLineNumber()), "not well-formed: " + ToUtf8(e.getMessage()));
        throw e;
    }
    void error(const SAXParseException& e) override { fatalError(e); }

    const std::optional<std::pair<unsigned long, std::string>>& Problem() const { return problem_; }

private:
    unsigned long Line() const { return locator_ ? static_cast<unsigned long>(locator_->getLineNumber()) : 0; }
    void Keep(unsigned long line, std::string text)
    {
        if (!problem_) problem_.emplace(line, std::move(text));
    }

    const Locator* locator_ = nullptr;
    int depth_ = 0;
    std::string entry_;
    std::string key_;
    std::string text_;
    unsigned long entryLine_ = 0;
    std::optional<std::pair<unsigned long, std::string>> problem_;
};

std::optional<std::string> StartXerces(std::optional<XercesSession>& session)
{
    try {
        session.emplace();
    } catch (...) {
        return std::string("cannot start the XML library");
    }
    return std::nullopt;
}

// With the XML library started.
std::optional<std::string> TextProblem(const std::string& bytes, const std::string& path)
{
    ParametersReader reader;
    try {
        ReadSmallXml(bytes, "parameters", reader);
    } catch (const SAXParseException&) {
    } catch (const XMLException& e) {
        return path + ": cannot be read as XML: " + ToUtf8(e.getMessage());
    }
    if (!reader.Problem()) return std::nullopt;
    return path + ":" + std::to_string(reader.Problem()->first) + ": " + reader.Problem()->second;
}

}  // namespace

std::optional<std::string> ParametersTextProblem(const std::string& bytes, const std::string& path)
{
    std::optional<XercesSession> session;
    if (auto problem = StartXerces(session)) return problem;
    return TextProblem(bytes, path);
}

std::optional<std::string> ParametersFileProblem(const std::string& qifDir)
{
    std::optional<XercesSession> session;
    if (auto problem = StartXerces(session)) return problem;
    if (!QIFValidation::DeclaresLinkedDocumentProtocol(qifDir)) return std::nullopt;
    const QIFValidation::os::SmallFile file = QIFValidation::ReadParametersFile(qifDir);
    const std::string path = qifDir + QIFValidation::os::kPathSeparator + std::string("QIFCheck") +
                             QIFValidation::os::kPathSeparator + "CheckParameters.xml";
    switch (file.status) {
    case QIFValidation::os::SmallFileStatus::Read: return TextProblem(file.bytes, path);
    case QIFValidation::os::SmallFileStatus::Missing: return std::nullopt;
    case QIFValidation::os::SmallFileStatus::NotRegular: return path + ": not a regular file";
    case QIFValidation::os::SmallFileStatus::TooLarge:
        return path + ": larger than " + std::to_string(QIFValidation::kMaxParametersFileBytes) + " bytes";
    case QIFValidation::os::SmallFileStatus::Unreadable: return path + ": cannot be read";
    }
    return std::nullopt;
}

}  // namespace qifvalidate
