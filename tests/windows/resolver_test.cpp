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

// Changes ASCII letters only; the bytes of other UTF-8 characters stay as they are.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Turns the separators round and nothing else: no character is percent-encoded, and the drive
// colon stays.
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
    // The request keeps only a pointer to this text, so the string has to outlive it.
    const std::u16string systemId = os::Utf8ToUtf16(location);
    XMLResourceIdentifier request(XMLResourceIdentifier::SchemaImport, systemId.c_str(), nullptr, nullptr,
                                  u"file:///Z:/elsewhere/document.qif");
    // The caller owns the source that resolveEntity returns. Null means the resolver did not
    // supply the schema.
    std::unique_ptr<xercesc::InputSource> source(resolver.resolveEntity(&request));
    return source != nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    xercesc::XMLPlatformUtils::Initialize();
    {
        // This block destroys the resolver and the error handler before Terminate, after which no
        // Xerces object may be used.
        std::string qif = argv[1];
        if (qif.back() != '\\') qif += '\\';
        QIFErrorHandler diagnostics;
        SchemaResolver resolver(qif, diagnostics);
        const std::string& location = resolver.ExternalSchemaLocation();
        const std::string url = "file:///" + UrlPath(qif) + "QIFApplications/QIFDocument.xsd";
        // The location list separates its entries by spaces, so the leading space makes the URL
        // match from the start of an entry, not as the tail of a longer one.
        CHECK(location.find(" " + url) != std::string::npos, location + " should name " + url);
        CHECK(location.find("%3A") == std::string::npos, location);

        const std::string schema = UrlPath(qif) + "QIFLibrary/Units.xsd";
        CHECK(Followed(resolver, "file:///" + schema), schema);
        // Replaces the second character, the colon: "Z:/qif/QIFLibrary/Units.xsd" becomes
        // "Z%3A/qif/QIFLibrary/Units.xsd". This needs an argument that starts with a drive letter.
        const std::string encoded = schema.substr(0, 1) + "%3A" + schema.substr(2);
        CHECK(Followed(resolver, "file:///" + encoded), "encoded colon");
        CHECK(Followed(resolver, "file:///" + Upper(schema)), "upper case");
        CHECK(Followed(resolver, qif + "QIFLibrary\\Units.xsd"), "plain path");
        // Keeps the drive, as in "Z:", so that only the folder differs from the accepted URLs.
        CHECK(!Followed(resolver, "file:///" + schema.substr(0, 2) + "/elsewhere/Units.xsd"), "outside");
        CHECK(!Followed(resolver, "\\elsewhere\\Units.xsd"), "rooted outside");
    }
    {
        // A share: file://server/share/..., and back to \\server\share\....
        QIFErrorHandler diagnostics;
        SchemaResolver resolver("\\\\server\\share\\qif\\", diagnostics);
        // Two slashes here, not three: the server takes the host's place in the URL, which is
        // empty for a drive path.
        const std::string url = "file://server/share/qif/QIFApplications/QIFDocument.xsd";
        CHECK(resolver.ExternalSchemaLocation().find(" " + url) != std::string::npos,
              resolver.ExternalSchemaLocation() + " should name " + url);
        CHECK(Followed(resolver, "file://server/share/qif/QIFLibrary/Units.xsd"), "on the share");
        // The path after the host is the same as in the check before, so only comparing the server
        // can turn it down.
        CHECK(!Followed(resolver, "file://other/share/qif/QIFLibrary/Units.xsd"), "another server");
    }
    xercesc::XMLPlatformUtils::Terminate();
    return wintest::Failures() == 0 ? 0 : 1;
}
