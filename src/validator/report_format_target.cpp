/*
 * Passes the serializer's bytes on to the report file unchanged, ignoring the formatter argument.
 */
#include "validator/report_format_target.h"

namespace QIFValidation {

void ReportFormatTarget::writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                                    xercesc::XMLFormatter* const)
{
    file_.Write(toWrite, count);
}

}  // namespace QIFValidation
