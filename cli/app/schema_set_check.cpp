#include "schema_set_check.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "os/file_uri.h"
#include "os/paths.h"
#include "os/resource_paths.h"
#include "xerces_session.h"
#include "xml_text.h"

using namespace xercesc;

namespace qifvalidate {

namespace {

namespace os = QIFValidation::os;

constexpr const char* kSchemaEntry = "QIFApplications/QIFDocument.xsd";
constexpr const char* kSchemaLibrary = "QIFLibrary/";

// The file a local location names, a relative one taken from the folder of
// the file that names it.
std::string LocalPath(std::string location, const std::string& requester)
{
    if (location.size() >= 5 && (location.compare(0, 5, "file:") == 0 || location.compare(0, 5, "FILE:") == 0)) {
        location.erase(0, 5);
        if (location.compare(0, 2, "//") == 0) {
            const std::size_t slash = location.find('/', 2);
            location = slash == std::string::npos ? std::string() : location.substr(slash);
        }
    }
    location = os::FromUrlPath(os::PercentDecoded(location));
    if (os::IsAbsolutePath(location)) return os::NormalizePath(location);
    return os::NormalizePath(os::DirectoryOf(requester) + location);
}

// Serves every file of the set from memory and keeps the first problem;
// never lets the parser open anything by itself.
class SetResolver : public XMLEntityResolver {
public:
    explicit SetResolver(std::string qifDir) : qifDir_(std::move(qifDir)) {}

    InputSource* resolveEntity(XMLResourceIdentifier* resource) override
    {
        if (!resource || !resource->getSystemId() || !*resource->getSystemId()) return nullptr;
        const std::string location = ToUtf8(resource->getSystemId());
        const std::string requester = ToUtf8(resource->getBaseURI());
        const auto type = resource->getResourceIdentifierType();
        const bool schema =
            type == XMLResourceIdentifier::SchemaGrammar || type == XMLResourceIdentifier::SchemaImport ||
            type == XMLResourceIdentifier::SchemaInclude || type == XMLResourceIdentifier::SchemaRedefine;
        if (os::IsRemoteLocation(location)) {
            if (!schema) return Empty();  // a schema file's remote DTD is not needed
            const std::string copy = os::NormalizePath(qifDir_ + "/" + kSchemaLibrary + os::BaseName(location));
            if (!os::BaseName(location).empty() && IsReadable(copy)) return Serve(copy);
            Note(requester, resource,
                 "the remote schema '" + location + "' has no local copy " + kSchemaLibrary +
                     os::BaseName(location) + " (the network is never used)");
            return Empty();
        }
        return Serve(LocalPath(location, requester), requester, resource);
    }

    InputSource* Serve(const std::string& path, const std::string& requester = {},
                       const XMLResourceIdentifier* resource = nullptr)
    {
        std::string bytes;
        const std::string problem = Read(path, bytes);
        if (!problem.empty()) {
            Note(requester, resource, problem);
            return Empty();
        }
        auto kept = std::make_unique<std::string>(std::move(bytes));
        const std::u16string id = Utf16(path);
        InputSource* source =
            new MemBufInputSource(reinterpret_cast<const XMLByte*>(kept->data()), kept->size(), id.c_str(), false);
        contents_.push_back(std::move(kept));
        return source;
    }

    // The problem of a file that could not be served, named from where it
    // was asked for.
    const std::string& Problem() const { return problem_; }

private:
    void SetProblem(const std::string& problem)
    {
        if (problem_.empty()) problem_ = problem;
    }

    static bool IsReadable(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

    static std::string Read(const std::string& path, std::string& bytes)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "cannot read " + path + ": " + std::strerror(errno);
        std::vector<char> chunk(64 * 1024);
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
            if (bytes.size() > kMaxSchemaFileBytes)
                return path + " is larger than " + std::to_string(kMaxSchemaFileBytes / (1024 * 1024)) +
                       " MiB, too large for a schema file";
        }
        if (in.bad()) return "cannot read " + path;
        return {};
    }

    void Note(const std::string& requester, const XMLResourceIdentifier* resource, const std::string& what)
    {
        const Locator* where = resource ? resource->getLocator() : nullptr;
        std::string place = requester.empty() ? std::string() : requester;
        if (where && !place.empty())
            place += ":" + std::to_string(where->getLineNumber()) + ":" + std::to_string(where->getColumnNumber());
        SetProblem(place.empty() ? what : place + ": " + what);
    }

    // Always from UTF-8, whatever the locale: paths are UTF-8 bytes.
    static std::u16string Utf16(const std::string& utf8)
    {
        TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "UTF-8");
        return std::u16string(wide.str(), wide.length());
    }

    InputSource* Empty()
    {
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, "orvel-skipped", false);
    }

    std::string qifDir_;
    std::vector<std::unique_ptr<std::string>> contents_;  // outlive the parser's sources
    std::string problem_;
};

class FirstError : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { Keep(e); }
    void fatalError(const SAXParseException& e) override { Keep(e); }
    void resetErrors() override {}
    const std::string& Text() const { return text_; }

private:
    void Keep(const SAXParseException& e)
    {
        if (!text_.empty()) return;
        text_ = ToUtf8(e.getSystemId()) + ":" + std::to_string(e.getLineNumber()) + ":" +
                std::to_string(e.getColumnNumber()) + ": " + ToUtf8(e.getMessage());
    }
    std::string text_;
};

// "QIFLibrary/X.xsd:3:4: ..." for every file below the qif dir.
std::string RelativeTo(const std::string& qifDir, const std::string& text)
{
    const std::string prefix = os::NormalizePath(qifDir) + os::kPathSeparator;
    std::string result = text;
    for (std::size_t at = result.find(prefix); at != std::string::npos; at = result.find(prefix, at))
        result.erase(at, prefix.size());
    return result;
}

}  // namespace

std::optional<std::string> SchemaSetProblem(const std::string& qifDir)
{
    std::optional<XercesSession> session;
    try {
        session.emplace();
    } catch (...) {
        return std::string("cannot start the XML library");
    }
    std::string problem;
    try {
        SetResolver resolver(qifDir);
        FirstError errors;
        {
            const auto reader = std::make_unique<SAX2XMLReaderImpl>();
            reader->setFeature(XMLUni::fgSAX2CoreValidation, true);
            reader->setFeature(XMLUni::fgXercesDynamic, false);
            reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
            reader->setFeature(XMLUni::fgXercesSchema, true);
            reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
            reader->setErrorHandler(&errors);
            reader->setXMLEntityResolver(&resolver);
            const std::string entry = os::NormalizePath(qifDir + "/" + kSchemaEntry);
            const std::unique_ptr<InputSource> source(resolver.Serve(entry));
            if (resolver.Problem().empty()) reader->loadGrammar(*source, Grammar::SchemaGrammarType, false);
        }
        // A file that could not be served comes first: the parser's errors
        // after it (undefined types) follow from it.
        problem = !resolver.Problem().empty() ? resolver.Problem() : errors.Text();
    } catch (const OutOfMemoryException&) {
        problem = "out of memory";
    } catch (const XMLException& e) {
        problem = ToUtf8(e.getMessage());
    }
    if (problem.empty()) return std::nullopt;
    return RelativeTo(qifDir, problem);
}

}  // namespace qifvalidate
