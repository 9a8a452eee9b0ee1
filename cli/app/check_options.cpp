#include "check_options.h"

#include <fstream>
#include <sstream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "rulecheck/check_settings.h"
#include "small_xml_file.h"
#include "xerces_session.h"
#include "xml_text.h"

using namespace xercesc;

namespace qifvalidate {
namespace {

// Far above the shipped file (about 10 KiB); a bigger one is not a
// parameters file.
constexpr std::size_t kMaxParametersFileBytes = 1024 * 1024;

enum class ValueKind { Switch, Number, Count, Depth };

// The kinds the check set reads its parameters as (CheckParams.xsl);
// every other parameter of the file is a number of at least 0.
ValueKind KindOf(const std::string& name)
{
    if (name == "CheckFormat" || name == "CheckQuality" || name == "CheckSemantic") return ValueKind::Switch;
    if (name == "MaxLinks" || name == "MaxDegree" || name == "MaxNumSegments" || name == "MaxNumPatches")
        return ValueKind::Count;
    if (name == "MaxRecursionLevel") return ValueKind::Depth;
    return ValueKind::Number;
}

bool IsSwitch(const std::string& v) { return v == "true" || v == "false" || v == "1" || v == "0"; }

bool IsDigits(const std::string& v)
{
    if (v.empty()) return false;
    for (const char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

// As the tool reads a number: digits with an optional fraction, no sign and
// no exponent (it reads "1e-9" and "+1" as no number at all).
bool IsPlainNumber(const std::string& v)
{
    const std::size_t dot = v.find('.');
    if (dot == std::string::npos) return IsDigits(v);
    const std::string whole = v.substr(0, dot), fraction = v.substr(dot + 1);
    return (whole.empty() || IsDigits(whole)) && IsDigits(fraction);
}

// A whole number as the tool reads one: digits, or digits then ".0...".
bool IsWhole(const std::string& v)
{
    if (!IsPlainNumber(v)) return false;
    const std::size_t dot = v.find('.');
    if (dot == std::string::npos) return true;
    if (dot == 0) return false;
    return v.find_first_not_of('0', dot + 1) == std::string::npos;
}

bool AboveZero(const std::string& v) { return v.find_first_of("123456789") != std::string::npos; }

}  // namespace

std::optional<std::string> ParseParameterNames(const std::string& text, const std::string& name,
                                               ParameterNames& names)
{
    std::optional<XercesSession> session;
    try {
        session.emplace();
    } catch (...) {
        return std::string("cannot start the XML library");
    }
    try {
        SmallXmlDocument document(text, u"parameters");
        const DOMElement* root = document.Root();
        if (!root) return "the parameters file '" + name + "' is not well-formed XML";
        if (ToUtf8(root->getNodeName()) != "CheckParameters")
            return "the parameters file '" + name + "' has no CheckParameters root";
        for (const DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
            const auto* element = static_cast<const DOMElement*>(child);
            const std::string kind = ToUtf8(element->getNodeName());
            if (kind == "Parameter") names.parameters.insert(ToUtf8(element->getAttribute(u"name")));
            if (kind == "Check" || kind == "Severity") names.checks.insert(ToUtf8(element->getAttribute(u"id")));
        }
        return std::nullopt;
    } catch (const OutOfMemoryException&) {
        return "cannot read the parameters file '" + name + "': out of memory";
    } catch (const XMLException& e) {
        return "cannot read the parameters file '" + name + "': " + ToUtf8(e.getMessage());
    } catch (const DOMException& e) {
        return "cannot read the parameters file '" + name + "': " + ToUtf8(e.getMessage());
    }
}

std::optional<std::string> ReadParameterNames(const std::string& qifDir, ParameterNames& names)
{
#if defined(_WIN32)
    const std::string path = qifDir + "\\QIFCheck\\CheckParameters.xml";
#else
    const std::string path = qifDir + "/QIFCheck/CheckParameters.xml";
#endif
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open the parameters file '" + path + "', which the rule-check options refer to";
    std::string text(kMaxParametersFileBytes + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    if (in.bad()) return "cannot read the parameters file '" + path + "'";
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxParametersFileBytes)
        return "the parameters file '" + path + "' is larger than " + std::to_string(kMaxParametersFileBytes) +
               " bytes";
    return ParseParameterNames(text, path, names);
}

std::optional<std::string> SettingProblem(const CheckSetting& setting, const ParameterNames& names)
{
    const std::string& key = setting.first;
    const std::string& value = setting.second;
    // What the library takes.
    if (!QIFValidation::IsCheckSettingText(key) || !QIFValidation::IsCheckSettingText(value))
        return "'" + key + "=" + value + "': names and values are 1 to " +
               std::to_string(QIFValidation::kMaxCheckSettingBytes) +
               " ASCII letters, digits, '.', '_', '+' or '-'";
    if (key.rfind("Check.", 0) == 0) {
        const std::string id = key.substr(6);
        if (names.checks.count(id) == 0)
            return std::string(value == "true" ? "--enable " : "--disable ") + id +
                   ": no such check in the parameters file";
        return std::nullopt;
    }
    if (key.rfind("Severity.", 0) == 0) {
        const std::string id = key.substr(9);
        if (names.checks.count(id) == 0 && id != "P")
            return "--param " + key + ": '" + id + "' is not a check of the parameters file";
        if (value != "error" && value != "warning" && value != "info")
            return "--param " + key + "=" + value + ": a severity is error, warning or info";
        return std::nullopt;
    }
    if (key == "CheckLinkedDocuments")
        return "--param CheckLinkedDocuments: linked documents are asked for with --linked-documents";
    if (names.parameters.count(key) == 0) return "--param " + key + ": no such parameter in the parameters file";
    const std::string shown = "--param " + key + "=" + value + ": ";
    switch (KindOf(key)) {
    case ValueKind::Switch:
        if (!IsSwitch(value)) return shown + "the value is true or false (1 or 0)";
        break;
    case ValueKind::Count:
        if (!IsWhole(value) || !AboveZero(value)) return shown + "the value is a whole number of at least 1";
        break;
    case ValueKind::Depth:
        if (!IsWhole(value)) return shown + "the value is a whole number of at least 0";
        break;
    case ValueKind::Number:
        if (!IsPlainNumber(value)) return shown + "the value is a number of at least 0 in plain decimals (0.02)";
        break;
    }
    return std::nullopt;
}

std::optional<std::string> VetCheckSettings(const std::string& qifDir, const std::vector<CheckSetting>& settings)
{
    if (settings.empty()) return std::nullopt;
    ParameterNames names;
    if (auto problem = ReadParameterNames(qifDir, names)) return problem;
    for (const CheckSetting& setting : settings)
        if (auto problem = SettingProblem(setting, names)) return problem;
    return std::nullopt;
}

}  // namespace qifvalidate
