// The validator's private state and the operations of one run.
#ifndef ORVEL_QIF_VALIDATOR_IMPL_H
#define ORVEL_QIF_VALIDATOR_IMPL_H

#include <memory>
#include <optional>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "os/file_identity.h"
#include "rulecheck/check_settings.h"
#include "schema/external_references.h"
#include "schema/qif_error_handler.h"

namespace QIFValidation {

// Releases a DOM document through its own release(); the XML library keeps
// the memory of a document and of every node it created.
struct DocumentReleaser {
    void operator()(xercesc::DOMDocument* document) const noexcept;
};
using ReportDocumentPtr = std::unique_ptr<xercesc::DOMDocument, DocumentReleaser>;

class QIFValidatorImpl {
public:
    QIFValidatorImpl(const char* inputFile, const char* reportFile, const char* toolsDir,
                     const char* qifDir);
    ~QIFValidatorImpl();

    QIFValidatorImpl(const QIFValidatorImpl&) = delete;
    QIFValidatorImpl& operator=(const QIFValidatorImpl&) = delete;

    bool Validate();
    bool CreateReport();

    // The two stages. Each returns its report section, not yet attached to
    // the report root, or null when the stage failed.
    xercesc::DOMElement* ValidateXSD();
    xercesc::DOMElement* ValidateXSLT();

    // Declaration order matters: the paths are built first, the collector
    // last, and they are torn down in reverse.
    const std::string inputFile;
    const std::string reportFile;
    const std::string qifDir;
    const std::string toolsDir;
    // The report document of the latest run. Owned: the previous run's
    // document is released when a new run replaces it, and the last one with
    // the validator.
    ReportDocumentPtr reportDocument;
    xercesc::DOMElement* reportRoot = nullptr;  // belongs to reportDocument
    std::unique_ptr<QIFErrorHandler> errorHandler;
    // Set by the schema stage: why the rule-check tool must not see this
    // document (it could not be read to its end, or it names other files
    // that the tool would read); empty when the tool may run.
    std::u16string ruleCheckRefusal;
    std::optional<os::FileIdentity> inputIdentity;  // the document the schema stage read
    // The document's ExternalQIFReferences entries, as the schema stage read
    // them; used only when linked documents are checked.
    ExternalReferences inputReferences;
    // The host's settings of the rule checks (SetCheckSetting).
    CheckSettings checkSettings;
};

}  // namespace QIFValidation

#endif
