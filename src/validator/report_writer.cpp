#include "validator/report_writer.h"

#include <memory>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "validator/report_content_check.h"
#include "validator/report_format_target.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

struct Releaser {
    template <typename T>
    void operator()(T* object) const noexcept
    {
        if (object) object->release();
    }
};
using SerializerPtr = std::unique_ptr<DOMLSSerializer, Releaser>;
using OutputPtr = std::unique_ptr<DOMLSOutput, Releaser>;

// Every problem the serializer reports, warnings included, means the bytes
// on disk would not read back to the report: it warns, for instance, when
// it cuts a CDATA section apart and loses part of its text. It is told to
// stop at the first one.
class SerializerErrors : public DOMErrorHandler {
public:
    bool handleError(const DOMError&) override
    {
        seen_ = true;
        return false;
    }
    bool Seen() const { return seen_; }

private:
    bool seen_ = false;
};

}  // namespace

ReportWrite WriteReport(const DOMDocument* document, const std::string& path,
                        const std::vector<os::ProtectedFile>& protectedFiles)
{
    DOMImplementation* ls = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!ls) return ReportWrite::NoSerializer;
    SerializerErrors errors;  // outlives the serializer that refers to it
    const SerializerPtr serializer(ls->createLSSerializer(XMLPlatformUtils::fgMemoryManager));
    const OutputPtr output(ls->createLSOutput(XMLPlatformUtils::fgMemoryManager));
    if (!serializer || !output) return ReportWrite::NoSerializer;

    bool written = false;
    try {
        // Checked before the file is opened: content that cannot be written
        // faithfully leaves the old report as it is.
        if (!document || !IsWritableAsXml10(document)) return ReportWrite::Failed;
        DOMConfiguration* config = serializer->getDomConfig();
        config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&errors));
        if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
            config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        ReportFormatTarget target(path, protectedFiles);
        if (target.IsOpen()) {
            output->setByteStream(&target);
            // A write that reports failure, or bytes that did not reach the
            // disk, is a failed run: the report is not there.
            written = serializer->write(document, output.get()) && !errors.Seen() && target.Commit();
        }
    } catch (...) {
        written = false;
    }
    return written ? ReportWrite::Written : ReportWrite::Failed;
}

}  // namespace QIFValidation
