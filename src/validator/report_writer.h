// The report file, written as a stream while the run goes on: the XML
// declaration and the root first, then each section as its stage gives it,
// and the file put in place only once the report is complete.
#ifndef ORVEL_VALIDATOR_REPORT_WRITER_H
#define ORVEL_VALIDATOR_REPORT_WRITER_H

#include <string>
#include <vector>

#include <xercesc/dom/DOMNode.hpp>

#include "os/report_file.h"
#include "report/pretty_xml_writer.h"

namespace QIFValidation {

enum class ReportWrite {
    Written,  // the whole report is in place
    Failed,   // nothing usable was written; an older report stays as it was
};

class ReportStream {
public:
    // Opens the report (os/report_file.h) and starts it: the declaration and
    // the root element qif_validation, which Sections() is inside of. A path
    // that cannot be opened is remembered: the run goes on, and Commit()
    // fails.
    ReportStream(const std::string& path, std::vector<os::ProtectedFile> protectedFiles);
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;
    // Without Commit(), nothing of the report is left: the temporary file is
    // removed and an older report stays as it was.
    ~ReportStream() = default;

    // Where the sections go, in report order.
    XmlEventSink& Sections() { return writer_; }
    // A section built as a tree. False when it holds a node a report
    // cannot hold (report/dom_events.h); Commit() then fails.
    bool AddTree(const xercesc::DOMNode* section);

    // Ends the root and puts the report in place. Content with no faithful
    // XML 1.0 form (report/pretty_xml_writer.h), a write error and a path
    // that leads to one of the protected files by now all fail it.
    ReportWrite Commit();

private:
    // Bytes for the file; for a path written in place (a device, a pipe)
    // they are held until the report is complete, so that a run that
    // fails sends nothing there.
    class FileSink : public ByteSink {
    public:
        explicit FileSink(os::ReportFile& file) : file_(file) {}
        void Write(const char* bytes, std::size_t size) override;
        bool Release();

    private:
        os::ReportFile& file_;
        std::string held_;
    };

    os::ReportFile file_;
    FileSink sink_;
    PrettyXmlWriter writer_;
    bool treesWritable_ = true;
};

}  // namespace QIFValidation

#endif
