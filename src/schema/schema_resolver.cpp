#include "schema/schema_resolver.h"

#include <cctype>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "os/file_uri.h"
#include "os/input_file.h"
#include "os/paths.h"
#include "os/resource_paths.h"
#include "os/utf8.h"
#include "schema/document_limits.h"
#include "schema/file_input_source.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

using Type = XMLResourceIdentifier::ResourceIdentifierType;

bool IsSchemaRequest(Type type)
{
    return type == XMLResourceIdentifier::SchemaGrammar || type == XMLResourceIdentifier::SchemaImport ||
           type == XMLResourceIdentifier::SchemaInclude || type == XMLResourceIdentifier::SchemaRedefine;
}

std::string Lowercase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A file URL for a normalized absolute path; every byte outside the
// unreserved set and '/' is percent-encoded, so the URL is plain ASCII
// without blanks.
std::u16string FileUrl(const std::string& path)
{
    static const char* digits = "0123456789ABCDEF";
    std::string url = "file://";
    std::string rest = path;
#if defined(_WIN32)
    if (rest.size() >= 2 && (rest[0] == '\\' || rest[0] == '/') && (rest[1] == '\\' || rest[1] == '/')) {
        rest.erase(0, 2);  // UNC: "\\server\share\x" is file://server/share/x
    } else {
        url += '/';
        // The drive colon stays as it is ("file:///C:/x"), the form every
        // reader of file URLs expects and the one diagnostics show.
        if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
            url.append(rest, 0, 2);
            rest.erase(0, 2);
        }
    }
#endif
    for (const char ch : rest) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url.push_back(ch);
        } else if (c == '\\') {
            url.push_back('/');
        } else {
            url.push_back('%');
            url.push_back(digits[c >> 4]);
            url.push_back(digits[c & 15]);
        }
    }
    return os::Utf8ToUtf16(url);
}

// The file path a local location names, relative locations taken from the
// folder of the file that names them.
std::string LocalPath(const std::string& location, const std::string& requesterPath)
{
    std::string path = location;
    if (Lowercase(path.substr(0, 5)) == "file:") {
        path.erase(0, 5);
        if (path.compare(0, 2, "//") == 0) {
            const std::size_t slash = path.find('/', 2);
            const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
#if defined(_WIN32)
            // A host names a UNC share: file://server/share/x.
            const std::string host = path.substr(2, slash == std::string::npos ? slash : slash - 2);
            if (!host.empty() && Lowercase(host) != "localhost")
                return os::NormalizePath("\\\\" + host + os::PercentDecoded(rest));
#endif
            path = rest;
        }
        // Decoded before the drive is looked for: "/C%3A/x" is drive C too.
        path = os::FromUrlPath(os::PercentDecoded(path));
    } else {
        path = os::PercentDecoded(path);
    }
    if (!os::IsAbsolutePath(path)) path = os::DirectoryOf(requesterPath) + path;
    return os::NormalizePath(path);
}

}  // namespace

SchemaResolver::SchemaResolver(std::string qifDir, QIFErrorHandler& diagnostics)
    : qifDir_(std::move(qifDir)), normalizedQifDir_(os::NormalizePath(qifDir_)),
      entryPath_(qifDir_ + os::kSchemaEntry), entryLocation_(FileUrl(os::NormalizePath(entryPath_))),
      externalSchemaLocation_(std::string(kQifNamespace) + " " + os::Utf16ToUtf8(entryLocation_)),
      diagnostics_(diagnostics)
{}

std::unique_ptr<FileInputSource> SchemaResolver::DocumentSource(const std::string& path)
{
    // The document keeps the name the host gave it, so that the parser's
    // messages about it ("unable to open ...") name the file as the user
    // wrote it.
    const std::u16string systemId = os::Utf8ToUtf16(path);
    origins_[systemId] = Origin{os::NormalizePath(path), false};
    return std::make_unique<FileInputSource>(path, systemId, kMaxAttributesPerElement);
}

const SchemaResolver::Origin* SchemaResolver::OriginOf(const XMLCh* systemId) const
{
    if (!systemId) return nullptr;
    const auto found = origins_.find(systemId);
    return found == origins_.end() ? nullptr : &found->second;
}

std::unique_ptr<InputSource> SchemaResolver::EntrySource()
{
    return std::unique_ptr<InputSource>(Serve(entryPath_, true));
}

InputSource* SchemaResolver::Serve(const std::string& path, bool trusted)
{
    const std::string normalized = os::NormalizePath(path);
    const std::u16string systemId = FileUrl(normalized);
    origins_.emplace(systemId, Origin{normalized, trusted});
    servedFiles_.push_back(normalized);
    // The parser adopts and deletes what a resolver returns.
    return new FileInputSource(path, systemId);
}

InputSource* SchemaResolver::Empty() const
{
    static const XMLByte nothing[1] = {0};
    return new MemBufInputSource(nothing, 0, "orvel-skipped-entity", false);
}

void SchemaResolver::Report(bool asError, const XMLResourceIdentifier& resource,
                            const std::u16string& message) const
{
    const Locator* where = resource.getLocator();
    const SAXParseException diagnostic(message.c_str(), u"", resource.getBaseURI() ? resource.getBaseURI() : u"",
                                       where ? where->getLineNumber() : 0, where ? where->getColumnNumber() : 0);
    if (asError)
        diagnostics_.error(diagnostic);
    else
        diagnostics_.warning(diagnostic);
}

InputSource* SchemaResolver::resolveEntity(XMLResourceIdentifier* resource)
{
    if (!resource || !resource->getSystemId()) return nullptr;
    const Type type = resource->getResourceIdentifierType();
    const std::u16string systemId = resource->getSystemId();
    const std::string location = os::Utf16ToUtf8(systemId);
    const Origin* requester = OriginOf(resource->getBaseURI());
    const bool trusted = requester && requester->trusted;

    if (type == XMLResourceIdentifier::SchemaGrammar && systemId == entryLocation_) return Serve(entryPath_, true);

    if (IsSchemaRequest(type)) {
        if (os::IsRemoteLocation(location)) {
            const std::string localCopy = qifDir_ + os::kSchemaLibraryDir + os::BaseName(location);
            if (!os::BaseName(location).empty() && os::IsReadableFile(localCopy)) return Serve(localCopy, true);
            Report(false, *resource,
                   u"The remote schema '" + systemId +
                       u"' was not fetched: the validator never uses the network. A local copy "
                       u"of that name in the QIFLibrary folder would be used instead.");
            return nullptr;
        }
        const std::string path = LocalPath(location, requester ? requester->path : std::string());
        if (trusted || os::IsInsideDirectory(path, normalizedQifDir_)) return Serve(path, true);
        Report(false, *resource,
               u"The schema location '" + systemId +
                   u"' named by the document was not followed: schemas are read only from the "
                   u"QIF resources folder.");
        return nullptr;
    }

    // External entities and DTDs.
    if (trusted) {
        if (os::IsRemoteLocation(location)) return Empty();  // a schema file's remote DTD is not needed
        return Serve(LocalPath(location, requester->path), true);
    }
    documentAskedForOtherFiles_ = true;
    Report(true, *resource,
           u"The external entity or DTD '" + systemId +
               u"' was not loaded: the validator does not read files named by the document.");
    return Empty();
}

}  // namespace QIFValidation
