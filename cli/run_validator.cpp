#include "run_validator.h"

#include <exception>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "QIFValidator.h"
#include "xml_text.h"

namespace qifvalidate {

bool RunValidator(const std::string& inputFile, const std::string& reportFile, const std::string& toolsDir,
                  const std::string& qifDir, std::string& failure)
{
    try {
        QIFValidation::QIFValidator validator(inputFile.c_str(), reportFile.c_str(), toolsDir.c_str(),
                                              qifDir.c_str());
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
