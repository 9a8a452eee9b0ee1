// Serialising the finished report document to the report path.
#ifndef ORVEL_VALIDATOR_REPORT_WRITER_H
#define ORVEL_VALIDATOR_REPORT_WRITER_H

#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "os/report_file.h"

namespace QIFValidation {

enum class ReportWrite {
    Written,       // the whole report is in place
    NoSerializer,  // the XML library offers no serializer: nothing was tried
    Failed,        // nothing usable was written; an older report stays as it was
};

// Pretty-printed, as XML 1.0 that reads back to the same tree. Content that
// has no such form, any error the serializer reports, a write error and a
// path that leads to one of `protectedFiles` all fail the write. Exceptions
// of the serializer and of the file layer are caught; those of creating the
// serializer pass.
ReportWrite WriteReport(const xercesc::DOMDocument* document, const std::string& path,
                        const std::vector<os::ProtectedFile>& protectedFiles);

}  // namespace QIFValidation

#endif
