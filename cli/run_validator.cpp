#include "run_validator.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "QIFValidator.h"
#include "xml_text.h"

namespace qifvalidate {

namespace {

void SetVariable(const char* name, const std::string& value)
{
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

std::optional<std::string> ApplyLinkedDocumentOptions(const RunOptions& options)
{
    if (!options.linkedDocuments) return std::nullopt;
    if (options.linkedRoot) {
        std::error_code error;
        // With an error code the test does not throw; a missing path simply counts as no folder.
        // It comes before both variables, so a refused root changes neither.
        if (!std::filesystem::is_directory(*options.linkedRoot, error))
            return "the linked documents' root '" + *options.linkedRoot + "' is not a folder";
        SetVariable("ORVEL_QIF_LINKED_ROOT", *options.linkedRoot);
    }
    SetVariable("ORVEL_QIF_LINKED_DOCUMENTS", "1");
    return std::nullopt;
}

bool RunValidator(const std::string& inputFile, const std::string& reportFile, const std::string& toolsDir,
                  const std::string& qifDir, const std::vector<CheckSetting>& settings, std::string& failure)
{
    try {
        QIFValidation::QIFValidator validator(inputFile.c_str(), reportFile.c_str(), toolsDir.c_str(),
                                              qifDir.c_str());
        for (const CheckSetting& setting : settings) {
            if (!validator.SetCheckSetting(setting.first.c_str(), setting.second.c_str())) {
                failure = "the validator refused the setting " + setting.first + "=" + setting.second;
                return false;
            }
        }
        return validator.Validate();
    } catch (const xercesc::XMLException& e) {
        failure = ToUtf8(e.getMessage());
    } catch (const xercesc::DOMException& e) {
        failure = ToUtf8(e.getMessage());
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    return false;
}

}  // namespace qifvalidate
