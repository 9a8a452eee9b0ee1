// File URLs on Windows: the drive colon stays as it is, an encoded one is
// still a drive, and the resources folder matches in any case.
//   resolver_test <resources folder, Windows form>
#include <memory>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "check.h"
#include "os/utf8.h"
#include "schema/qif_error_handler.h"
#include "schema/schema_resolver.h"

using namespace QIFValidation;
using xercesc::XMLResourceIdentifier;

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string UrlPath(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Whether the resolver reads a schema that the document names: only files
// of the resources folder are read.
bool Followed(SchemaResolver& resolver, const std::string& location)
{
    const std::u16string systemId = os::Utf8ToUtf16(location);
    XMLResourceIdentifier request(XMLResourceIdentifier::SchemaImport, systemId.c_str(), nullptr, nullptr,
                                  u"file:///Z:/elsewhere/document.qif");
    std::unique_ptr<xercesc::InputSource> source(resolver.resolveEntity(&request));
    return source != nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    xercesc::XMLPlatformUtils::Initialize();
    {
        std::string qif = argv[1];
        if (qif.back() != '\\') qif += '\\';
        QIFErrorHandler diagnostics;
        SchemaResolver resolver(qif, diagnostics);
        const std::string& location = resolver.ExternalSchemaLocation();
        const std::string url = "file:///" + UrlPath(qif) + "QIFApplications/QIFDocument.xsd";
        CHECK(location.find(" " + url) != std::string::npos, location + " should name " + url);
        CHECK(location.find("%3A") == std::string::npos, location);

        const std::string schema = UrlPath(qif) + "QIFLibrary/Units.xsd";
        CHECK(Followed(resolver, "file:///" + schema), schema);
        CHECK(Followed(resolver, "file:///" + schema.substr(0, 1) + "%3A" + schema.substr(2)), "encoded colon");
        CHECK(Followed(resolver, "file:///" + Upper(schema)), "upper case");
        CHECK(Followed(resolver, qif + "QIFLibrary\\Units.xsd"), "plain path");
        CHECK(!Followed(resolver, "file:///" + schema.substr(0, 2) + "/elsewhere/Units.xsd"), "outside");
        CHECK(!Followed(resolver, "\\elsewhere\\Units.xsd"), "rooted outside");
    }
    xercesc::XMLPlatformUtils::Terminate();
    return wintest::Failures() == 0 ? 0 : 1;
}
