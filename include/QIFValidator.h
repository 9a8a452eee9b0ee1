// Public interface of the orvel QIF validator library.
//
// A host constructs one QIFValidator with the four paths of a validation,
// calls Validate() as often as it likes and destroys the object. Each run
// validates the QIF document against the QIF 3 schema set, runs the QIF rule
// checks and writes one XML report (root element "qif_validation").
//
// All paths are UTF-8, zero-terminated, and must not be null. On Windows a
// path whose bytes are not valid UTF-8 is read in the ANSI code page
// (CP_ACP) instead, as many Windows hosts pass them; bytes that are valid
// UTF-8 are always taken as UTF-8, so an ANSI path that happens to form
// valid UTF-8 (rare outside plain ASCII) must be passed as UTF-8.
#ifndef ORVEL_QIF_VALIDATOR_H
#define ORVEL_QIF_VALIDATOR_H

#if defined(_WIN32)
#if defined(ORVEL_QIF_VALIDATOR_BUILDING)
#define ORVEL_QIF_VALIDATOR_API __declspec(dllexport)
#else
#define ORVEL_QIF_VALIDATOR_API __declspec(dllimport)
#endif
#else
#define ORVEL_QIF_VALIDATOR_API __attribute__((visibility("default")))
#endif

namespace QIFValidation {

class QIFValidatorImpl;

class QIFValidator {
public:
    // inputFile:  the QIF document to validate
    // reportFile: where the XML report is written
    // toolsDir:   the folder whose bin/ holds xsltproc
    // qifDir:     the folder holding QIFApplications/QIFDocument.xsd and
    //             QIFCheck/Check.xsl
    ORVEL_QIF_VALIDATOR_API QIFValidator(const char* inputFile, const char* reportFile, const char* toolsDir,
                                         const char* qifDir);
    ORVEL_QIF_VALIDATOR_API ~QIFValidator();

    // Runs both stages and writes the report. Returns true when the report
    // was written; false when a stage failed (no report is written then, and
    // an older report file is left untouched) or writing the report failed.
    // Nothing is thrown: a failure, an exception of the XML library or an
    // allocation failure included, prints its reason on standard output
    // ("Exception: ..." for the last two) and gives false.
    ORVEL_QIF_VALIDATOR_API bool Validate();

    QIFValidator(const QIFValidator&) = delete;
    QIFValidator& operator=(const QIFValidator&) = delete;
    QIFValidator(QIFValidator&&) = delete;
    QIFValidator& operator=(QIFValidator&&) = delete;

private:
    QIFValidatorImpl* impl;  // owned; null only when construction ran out of memory
};

}  // namespace QIFValidation

#endif
