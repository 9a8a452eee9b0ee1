#include "rulecheck_test_support.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <xercesc/util/XMLString.hpp>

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

StepResult StepHarness::Run()
{
    StepResult result;
    QIFValidation::RunFailure failure;
    result.section = QIFValidation::RunRuleCheckStage(report_, request_, schema_, failure);
    result.printed = failure.printed;
    return result;
}

std::string Serialize(const DOMNode* node)
{
    DOMImplementation* dom = DOMImplementationRegistry::getDOMImplementation(u"LS");
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> serializer(
        dom->createLSSerializer(), [](DOMLSSerializer* s) { s->release(); });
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
    std::sort(fds.begin(), fds.end());
    // The iterator's own descriptor was open while the list was made.
    return fds;
}

bool HasNoChildren()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace rulechecktest
