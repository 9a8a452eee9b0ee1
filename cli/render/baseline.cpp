#include "baseline.h"

#include <fstream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "batch_escape.h"
#include "problem_lines.h"
#include "small_xml_file.h"
#include "xerces_session.h"
#include "xml_text.h"

using namespace xercesc;

namespace qifvalidate {
namespace {

std::string Key(const std::string& document, const std::string& code, const std::string& element)
{
    // No part holds a line break: they are on one line as read.
    return document + '\n' + code + '\n' + element;
}

std::string CodeOf(const RuleFinding& finding) { return finding.code.empty() ? finding.check : finding.code; }

}  // namespace

std::string BaselineElement(const std::string& node)
{
    const std::size_t open = node.rfind('{');
    if (open == std::string::npos || node.find('}', open) == std::string::npos) return node;
    return node.substr(open);
}

std::optional<std::string> Baseline::Parse(const std::string& text, const std::string& name, Baseline& baseline)
{
    std::optional<XercesSession> session;
    try {
        session.emplace();
    } catch (...) {
        return std::string("cannot start the XML library");
    }
    const std::string notOne = "'" + name + "' is not a baseline written by --write-baseline: ";
    try {
        SmallXmlDocument document(text, u"baseline");
        const DOMElement* root = document.Root();
        if (!root) return notOne + "not well-formed XML";
        if (ToUtf8(root->getNodeName()) != "qif_validate_baseline")
            return notOne + "its root is not qif_validate_baseline";
        for (const DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
            const auto* element = static_cast<const DOMElement*>(child);
            if (ToUtf8(element->getNodeName()) != "finding") return notOne + "an element other than finding";
            const std::string doc = ToUtf8(element->getAttribute(u"document"));
            const std::string code = ToUtf8(element->getAttribute(u"code"));
            if (doc.empty() || code.empty()) return notOne + "a finding without its document or code";
            ++baseline.counts_[Key(doc, code, ToUtf8(element->getAttribute(u"element")))];
            ++baseline.entries_;
        }
        return std::nullopt;
    } catch (const OutOfMemoryException&) {
        return "cannot read the baseline '" + name + "': out of memory";
    } catch (const XMLException& e) {
        return "cannot read the baseline '" + name + "': " + ToUtf8(e.getMessage());
    } catch (const DOMException& e) {
        return "cannot read the baseline '" + name + "': " + ToUtf8(e.getMessage());
    }
}

std::optional<std::string> Baseline::Read(const std::string& path, Baseline& baseline)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open the baseline '" + path + "'";
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxBaselineBytes)
            return "the baseline '" + path + "' is larger than " + std::to_string(kMaxBaselineBytes) + " bytes";
    }
    if (in.bad()) return "cannot read the baseline '" + path + "'";
    return Parse(text, path, baseline);
}

void Baseline::Remove(ReportSummary& summary, const std::string& input) const
{
    if (counts_.empty()) return;
    std::map<std::string, std::size_t> used;
    std::vector<RuleFinding> kept;
    kept.reserve(summary.findings.size());
    for (RuleFinding& finding : summary.findings) {
        const std::string key =
            Key(FindingFile(input, finding, summary.linkedRoot), CodeOf(finding), BaselineElement(finding.node));
        const auto known = counts_.find(key);
        if (known != counts_.end() && used[key] < known->second) {
            ++used[key];
            ++summary.knownFindings;
            std::size_t& count = finding.section == FindingSection::Format    ? summary.formatFindings
                                 : finding.section == FindingSection::Quality ? summary.qualityFindings
                                                                              : summary.semanticFindings;
            if (count > 0) --count;
            continue;
        }
        kept.push_back(std::move(finding));
    }
    summary.findings = std::move(kept);
}

std::string BaselineEntries(const std::string& input, const ReportSummary& summary)
{
    std::string text;
    for (const RuleFinding& finding : summary.findings)
        text += "  <finding document=\"" + XmlAttribute(FindingFile(input, finding, summary.linkedRoot)) +
                "\" code=\"" + XmlAttribute(CodeOf(finding)) + "\" element=\"" +
                XmlAttribute(BaselineElement(finding.node)) + "\"/>\n";
    return text;
}

std::string BaselineText(const std::vector<std::string>& entriesPerDocument)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qif_validate_baseline>\n";
    for (const std::string& entries : entriesPerDocument) text += entries;
    return text + "</qif_validate_baseline>\n";
}

}  // namespace qifvalidate
