#include "validator/report_writer.h"

#include <utility>

#include "report/dom_events.h"

namespace QIFValidation {

void ReportStream::FileSink::Write(const char* bytes, std::size_t size)
{
    if (file_.WritesInPlace())
        held_.append(bytes, size);
    else
        file_.Write(bytes, size);
}

bool ReportStream::FileSink::Release()
{
    if (held_.empty()) return true;
    const bool written = file_.Write(held_.data(), held_.size());
    std::string().swap(held_);
    return written;
}

ReportStream::ReportStream(const std::string& path, std::vector<os::ProtectedFile> protectedFiles)
    : file_(path, std::move(protectedFiles)), sink_(file_), writer_(sink_)
{
    writer_.StartDocument();
    writer_.StartElement(u"qif_validation", XmlAttributes());
}

bool ReportStream::AddTree(const xercesc::DOMNode* section)
{
    if (!section || !EmitDomNode(section, writer_)) treesWritable_ = false;
    return treesWritable_;
}

ReportWrite ReportStream::Commit()
{
    writer_.EndElement();
    writer_.EndDocument();
    // A report that cannot be written faithfully, or bytes that did not
    // reach the disk, fail the run: the report is not there.
    const bool written =
        file_.IsOpen() && treesWritable_ && !writer_.Unwritable() && sink_.Release() && file_.Commit();
    return written ? ReportWrite::Written : ReportWrite::Failed;
}

}  // namespace QIFValidation
