#include "run_validator.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "os/paths.h"
#include "schema/schema_cache.h"
#include "schema/xerces_platform.h"
#include "validator/environment.h"

namespace qifvalidate {

QIFValidation::RunRequest RequestOptions(const RunOptions& options)
{
    QIFValidation::RunRequest request;
    QIFValidation::ApplyEnvironment(request);
    // Normalized by the command line: always a limit the library reads.
    if (options.timeoutSeconds)
        if (const auto limit = QIFValidation::ParseTimeoutSeconds(*options.timeoutSeconds))
            request.ruleCheckTimeLimit = *limit;
    if (options.sandbox) request.sandbox = QIFValidation::SandboxModeFrom(*options.sandbox);
    // Text the library refuses never runs: VetCheckSettings refuses it
    // first, with the option named.
    for (const CheckSetting& setting : options.checkSettings)
        request.checkSettings.Set(setting.first, setting.second);
    if (options.linkedDocuments) {
        request.linkedDocuments = true;
        if (options.linkedRoot) request.linkedRoot = *options.linkedRoot;
    }
    return request;
}

std::optional<std::string> LinkedRootProblem(const RunOptions& options)
{
    if (!options.linkedDocuments || !options.linkedRoot) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_directory(*options.linkedRoot, error))
        return "the linked documents' root '" + *options.linkedRoot + "' is not a folder";
    return std::nullopt;
}

QIFValidation::RunResult RunValidator(QIFValidation::RunRequest options, const std::string& inputFile,
                                      const std::string& reportFile, const std::string& toolsDir,
                                      const std::string& qifDir)
{
    // As the library's public class takes a host's paths.
    options.inputFile = QIFValidation::os::HostPath(inputFile.c_str());
    options.reportFile = QIFValidation::os::HostPath(reportFile.c_str());
    options.toolsDir = QIFValidation::os::HostPath(toolsDir.c_str());
    options.qifDir = QIFValidation::os::HostPath(qifDir.c_str());
    return QIFValidation::Run(options);
}

bool KeepSchemaSet(const QIFValidation::RunRequest& options, const std::string& qifDir)
{
    if (!options.schema.useSchemaCache) return false;
    try {
        QIFValidation::StartXerces();
        // The key the runs' schema stage asks for: RunValidator's qif dir.
        return QIFValidation::CompiledSchemaSetFor(QIFValidation::os::HostPath(qifDir.c_str()),
                                                   options.schema.useGrammarImage) != nullptr;
    } catch (...) {
        return false;
    }
}

std::string FixedMessages(const QIFValidation::RunFailure& failure)
{
    std::ostringstream text;
    QIFValidation::PrintFixedMessages(failure, text);
    return text.str();
}

}  // namespace qifvalidate
