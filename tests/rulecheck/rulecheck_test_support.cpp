#include "rulecheck_test_support.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <xercesc/util/XMLString.hpp>

#include "report/pretty_xml_writer.h"

#include "validator/environment.h"

namespace fs = std::filesystem;
using namespace xercesc;

namespace rulechecktest {

StepHarness::StepHarness(const std::string& inputFile, const std::string& toolsDir, const std::string& qifDir)
{
    testsupport::EnsureXercesInitialized();
    QIFValidation::RunRequest run;
    run.inputFile = inputFile;
    run.toolsDir = toolsDir;
    run.qifDir = qifDir;
    QIFValidation::ApplyEnvironment(run);
    request_ = QIFValidation::RuleCheckRequestFor(run);
    DOMImplementation* dom = DOMImplementationRegistry::getDOMImplementation(u"XML 1.0");
    report_ = dom->createDocument(nullptr, u"qif_validation", nullptr);
}

StepHarness::~StepHarness() { report_->release(); }

namespace {

// Hands each event to both sinks.
class Both : public QIFValidation::XmlEventSink {
public:
    Both(QIFValidation::XmlEventSink& a, QIFValidation::XmlEventSink& b) : a_(a), b_(b) {}
    void StartElement(std::u16string_view name, const QIFValidation::XmlAttributes& attributes) override
    {
        a_.StartElement(name, attributes);
        b_.StartElement(name, attributes);
    }
    void EndElement() override
    {
        a_.EndElement();
        b_.EndElement();
    }
    void Text(std::u16string_view text) override
    {
        a_.Text(text);
        b_.Text(text);
    }
    void Cdata(std::u16string_view text) override
    {
        a_.Cdata(text);
        b_.Cdata(text);
    }
    void Comment(std::u16string_view text) override
    {
        a_.Comment(text);
        b_.Comment(text);
    }
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override
    {
        a_.ProcessingInstruction(target, data);
        b_.ProcessingInstruction(target, data);
    }

private:
    QIFValidation::XmlEventSink& a_;
    QIFValidation::XmlEventSink& b_;
};

}  // namespace

TreeBuilder::TreeBuilder(DOMDocument* document)
    : document_(document), holder_(document->createElement(u"holder")), current_(holder_)
{}

void TreeBuilder::StartElement(std::u16string_view name, const QIFValidation::XmlAttributes& attributes)
{
    DOMElement* element = document_->createElement(std::u16string(name).c_str());
    for (const QIFValidation::XmlAttribute& attribute : attributes.Items())
        element->setAttribute(attribute.name.c_str(), attribute.value.c_str());
    current_->appendChild(element);
    current_ = element;
}

void TreeBuilder::EndElement() { current_ = current_->getParentNode(); }

void TreeBuilder::Text(std::u16string_view text)
{
    current_->appendChild(document_->createTextNode(std::u16string(text).c_str()));
}

void TreeBuilder::Cdata(std::u16string_view text)
{
    current_->appendChild(document_->createCDATASection(std::u16string(text).c_str()));
}

void TreeBuilder::Comment(std::u16string_view text)
{
    current_->appendChild(document_->createComment(std::u16string(text).c_str()));
}

void TreeBuilder::ProcessingInstruction(std::u16string_view target, std::u16string_view data)
{
    current_->appendChild(
        document_->createProcessingInstruction(std::u16string(target).c_str(), std::u16string(data).c_str()));
}

DOMElement* TreeBuilder::TakeFirst()
{
    DOMNode* first = holder_->getFirstChild();
    return first ? static_cast<DOMElement*>(holder_->removeChild(first)) : nullptr;
}

DOMElement* BuildSection(DOMDocument* report, const std::string& output, QIFValidation::RunFailure& failure,
                         const QIFValidation::RuleCheckDeadline& deadline)
{
    TreeBuilder tree(report);
    QIFValidation::RuleCheckSection section(tree, QIFValidation::RuleCheckSection::Layout::Streamed);
    if (!section.AddToolOutput(output, failure, deadline) || !section.Finish(failure, deadline)) return nullptr;
    return tree.TakeFirst();
}

StepResult StepHarness::Run()
{
    StepResult result;
    QIFValidation::RunFailure failure;
    QIFValidation::StringByteSink bytes;
    QIFValidation::PrettyXmlWriter writer(bytes);
    TreeBuilder tree(report_);
    Both both(writer, tree);
    writer.StartDocument();
    writer.StartElement(u"qif_validation", QIFValidation::XmlAttributes());
    const bool written = QIFValidation::RunRuleCheckStage(both, request_, schema_, failure, result.findings);
    writer.EndElement();
    writer.EndDocument();
    result.printed = failure.printed;
    result.written = bytes.text;
    if (written) result.section = tree.TakeFirst();
    return result;
}

std::string Serialize(const DOMNode* node)
{
    DOMImplementation* dom = DOMImplementationRegistry::getDOMImplementation(u"LS");
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> serializer(
        dom->createLSSerializer(), [](DOMLSSerializer* s) { s->release(); });
    // The caller owns this buffer, so it is converted before being released through Xerces.
    XMLCh* text = serializer->writeToString(node);
    std::string result = testsupport::ToUtf8(text);
    XMLString::release(&text);
    return result;
}

std::vector<DOMNode*> ChildNodes(const DOMNode* parent)
{
    std::vector<DOMNode*> nodes;
    for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) nodes.push_back(child);
    return nodes;
}

std::vector<int> OpenDescriptors()
{
    std::vector<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
        fds.push_back(std::stoi(entry.path().filename().string()));
    // Directory order is unspecified, and callers compare whole lists.
    std::sort(fds.begin(), fds.end());
    // The iterator's own descriptor was open while the list was made.
    return fds;
}

bool HasNoChildren()
{
    int status = 0;
    // With WNOHANG, a running child gives 0 and a finished one its pid, which also reaps it, so a
    // repeated call can answer differently.
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace rulechecktest
