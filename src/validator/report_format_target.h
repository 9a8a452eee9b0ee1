// The serializer's output, going to the report file through the OS layer.
#ifndef ORVEL_VALIDATOR_REPORT_FORMAT_TARGET_H
#define ORVEL_VALIDATOR_REPORT_FORMAT_TARGET_H

#include <string>
#include <utility>
#include <vector>

#include <xercesc/framework/XMLFormatter.hpp>

#include "os/report_file.h"

namespace QIFValidation {

class ReportFormatTarget : public xercesc::XMLFormatTarget {
public:
    ReportFormatTarget(const std::string& path, std::vector<os::ProtectedFile> protectedFiles)
        : file_(path, std::move(protectedFiles))
    {}

    bool IsOpen() const { return file_.IsOpen(); }
    // Write errors are remembered rather than thrown through the serializer;
    // Commit() tells whether the whole report reached its place. The file
    // buffers: the serializer hands over a few bytes per call.
    void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                    xercesc::XMLFormatter* const formatter) override;
    // The serializer flushes when it is done; the bytes go out at Commit().
    void flush() override {}
    bool Commit() { return file_.Commit(); }

private:
    os::ReportFile file_;
};

}  // namespace QIFValidation

#endif
