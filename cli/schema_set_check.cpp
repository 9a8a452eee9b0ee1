/*
 * Compiles the QIF schema set by itself and returns its first problem, if it has one.
 * SchemaSetProblem loads the entry schema, and each file the parser then asks for passes through
 * SetResolver, which maps the location to a local path and serves the bytes from memory.
 * FirstError collects what the parser objects to, while the resolver keeps the first file it could
 * not serve, which takes precedence. The resolver owns the served bytes and so has to outlive the
 * reader and its sources.
 */
#include "schema_set_check.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#if defined(_WIN32)
#include "os/paths.h"
#else
#include <unistd.h>
#endif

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

#include "xerces_session.h"
#include "xml_text.h"

using namespace xercesc;

namespace qifvalidate {

namespace {

constexpr const char* kSchemaEntry = "QIFApplications/QIFDocument.xsd";
constexpr const char* kSchemaLibrary = "QIFLibrary/";

// A URL with a scheme other than file: would need the network.
bool IsRemote(const std::string& location)
{
    const std::size_t colon = location.find(':');
    // A colon at index 1 is a drive letter, as in "C:/x", and not a scheme.
    if (colon == std::string::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(location[i]);
        // A character that no scheme may hold, such as the slash in "a/b:c", means that the colon
        // belongs to a path.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    std::string scheme = location.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme != "file";
}

std::string PercentDecoded(const std::string& text)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present and valid, otherwise the percent sign is kept as it is:
        // "a%20b" gives 2 * 16 + 0 = 32, a blank, while "a%2" and "a%zz" stay unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

#if defined(_WIN32)
// The library's own forms: drive letters, both separators, names compared
// as the file system does.
std::string Normalized(const std::string& path) { return QIFValidation::os::NormalizePath(path); }

std::string FolderOf(const std::string& path) { return QIFValidation::os::DirectoryOf(path); }

std::string BaseName(const std::string& location) { return QIFValidation::os::BaseName(location); }

bool IsAbsolute(std::string& location)
{
    // file:///C:/x leaves "/C:/x".
    if (location.size() >= 3 && location[0] == '/' && location[2] == ':') location.erase(0, 1);
    return QIFValidation::os::IsAbsolutePath(location);
}
#else
std::string WorkingDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the buffer was too small, so it doubles from 4096 to 8192 and on; another
        // failure falls back to the root.
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// An absolute path without ".", ".." or doubled slashes: the one name of a
// file, so that a file reached along two ways is one file to the parser.
std::string Normalized(const std::string& path)
{
    // Works on the text alone, so the file need not exist.
    // "/q/QIFApplications/../QIFLibrary//A.xsd" becomes "/q/QIFLibrary/A.xsd".
    const std::string absolute = !path.empty() && path[0] == '/' ? path : WorkingDirectory() + "/" + path;
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= absolute.size()) {
        // Without a further slash the part runs to the end of the text, and at then moves past the
        // size, which ends the loop.
        const std::size_t slash = std::min(absolute.find('/', at), absolute.size());
        const std::string part = absolute.substr(at, slash - at);
        if (part == "..") {
            // At the root there is nothing to go up from, so a leading ".." is dropped.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

// Keeps the trailing slash, so a name can be appended directly. Without a slash, npos + 1 wraps to
// 0 and the result is empty.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::string BaseName(const std::string& location)
{
    const std::size_t slash = location.find_last_of('/');
    return slash == std::string::npos ? location : location.substr(slash + 1);
}

bool IsAbsolute(const std::string& location) { return !location.empty() && location[0] == '/'; }
#endif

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
    location = PercentDecoded(location);
    if (IsAbsolute(location)) return Normalized(location);
    // For the requester "/q/QIFApplications/QIFDocument.xsd", the location "../QIFLibrary/A.xsd"
    // gives "/q/QIFLibrary/A.xsd". This works because Serve names each source by its path, which
    // comes back here as the base.
    return Normalized(FolderOf(requester) + location);
}

// Serves every file of the set from memory and keeps the first problem;
// never lets the parser open anything by itself.
class SetResolver : public XMLEntityResolver {
public:
    explicit SetResolver(std::string qifDir) : qifDir_(std::move(qifDir)) {}

    InputSource* resolveEntity(XMLResourceIdentifier* resource) override
    {
        // Null does not make the parser open the entity itself, since SchemaSetProblem turns
        // default resolution off.
        if (!resource || !resource->getSystemId() || !*resource->getSystemId()) return nullptr;
        const std::string location = ToUtf8(resource->getSystemId());
        const std::string requester = ToUtf8(resource->getBaseURI());
        const auto type = resource->getResourceIdentifierType();
        const bool schema = type == XMLResourceIdentifier::SchemaGrammar ||
                            type == XMLResourceIdentifier::SchemaImport ||
                            type == XMLResourceIdentifier::SchemaInclude ||
                            type == XMLResourceIdentifier::SchemaRedefine;
        if (IsRemote(location)) {
            if (!schema) return Empty();  // a schema file's remote DTD is not needed
            // Only the last component of the URL counts: a remote location ending in "/A.xsd" is
            // looked for as QIFLibrary/A.xsd below the QIF folder.
            const std::string copy = Normalized(qifDir_ + "/" + kSchemaLibrary + BaseName(location));
            // A location ending in a slash has no base name, and the copy would then be the
            // library folder itself.
            if (!BaseName(location).empty() && IsReadable(copy)) return Serve(copy);
            Note(requester, resource,
                 "the remote schema '" + location + "' has no local copy " + kSchemaLibrary + BaseName(location) +
                     " (the network is never used)");
            return Empty();
        }
        return Serve(LocalPath(location, requester), requester, resource);
    }

    // The caller owns the returned source but not its bytes. A file that cannot be read still
    // gives a source, an empty one, so callers learn of the failure through Problem.
    InputSource* Serve(const std::string& path, const std::string& requester = {},
                       const XMLResourceIdentifier* resource = nullptr)
    {
        std::string bytes;
        const std::string problem = Read(path, bytes);
        if (!problem.empty()) {
            Note(requester, resource, problem);
            return Empty();
        }
        // Each string sits in its own allocation, because the source points into it and a growing
        // vector would move strings held by value, short ones with their bytes.
        auto kept = std::make_unique<std::string>(std::move(bytes));
        const std::u16string id = Utf16(path);
        // The last argument tells the source not to adopt the buffer, so it will not free what
        // contents_ owns. The path becomes the system id that error messages show.
        InputSource* source = new MemBufInputSource(reinterpret_cast<const XMLByte*>(kept->data()), kept->size(),
                                                    id.c_str(), false);
        contents_.push_back(std::move(kept));
        return source;
    }

    // The problem of a file that could not be served, named from where it
    // was asked for.
    const std::string& Problem() const { return problem_; }

private:
    void SetProblem(const std::string& problem)
    {
        // Later problems are often consequences of the first, so only that one is kept.
        if (problem_.empty()) problem_ = problem;
    }

    static bool IsReadable(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

    // Returns the problem, or an empty string on success. The size is tested after each chunk of
    // 64 KiB, so an oversized file is given up without being read whole.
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
        // The last, short read sets the end and fail flags as a matter of course; only the bad
        // flag stands for a real read error.
        if (in.bad()) return "cannot read " + path;
        return {};
    }

    void Note(const std::string& requester, const XMLResourceIdentifier* resource, const std::string& what)
    {
        const Locator* where = resource ? resource->getLocator() : nullptr;
        std::string place = requester.empty() ? std::string() : requester;
        // The position belongs to the requesting file and would mean nothing without its name.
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
        // Static, so the byte is valid for as long as a source may point to it; the length passed
        // is 0.
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, "orvel-skipped", false);
    }

    std::string qifDir_;
    std::vector<std::unique_ptr<std::string>> contents_;  // outlive the parser's sources
    std::string problem_;
};

// Keeps the first error or fatal error as "file:line:column: message" and ignores warnings, so a
// set that only warns counts as sound.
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
#if defined(_WIN32)
    const std::string prefix = Normalized(qifDir) + "\\";
#else
    const std::string prefix = Normalized(qifDir) + "/";
#endif
    std::string result = text;
    // The search goes on from the same place, since erasing moves the rest of the text up. The
    // message may name further files, and their prefixes go as well.
    for (std::size_t at = result.find(prefix); at != std::string::npos; at = result.find(prefix, at))
        result.erase(at, prefix.size());
    return result;
}

}  // namespace

std::optional<std::string> SchemaSetProblem(const std::string& qifDir)
{
    // Declared outside the second try block, so that the library is still running when the
    // handlers read a message and when the resolver and reader are destroyed.
    std::optional<XercesSession> session;
    try {
        session.emplace();
    } catch (const XMLException&) {
        return std::string("cannot start the XML library");
    }
    std::string problem;
    try {
        SetResolver resolver(qifDir);
        FirstError errors;
        {
            // The inner block ends the reader and the source before the resolver and the error
            // handler, to which the reader holds plain pointers.
            const auto reader = std::make_unique<SAX2XMLReaderImpl>();
            reader->setFeature(XMLUni::fgSAX2CoreValidation, true);
            reader->setFeature(XMLUni::fgXercesDynamic, false);
            reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
            reader->setFeature(XMLUni::fgXercesSchema, true);
            reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
            reader->setErrorHandler(&errors);
            reader->setXMLEntityResolver(&resolver);
            const std::string entry = Normalized(qifDir + "/" + kSchemaEntry);
            const std::unique_ptr<InputSource> source(resolver.Serve(entry));
            // Skipped when the entry file could not be served, since parsing the empty source
            // would only add errors that follow from that. The last argument keeps the grammar out
            // of the reader's cache.
            if (resolver.Problem().empty()) reader->loadGrammar(*source, Grammar::SchemaGrammarType, false);
        }
        // A file that could not be served comes first: the parser's errors
        // after it (undefined types) follow from it.
        problem = !resolver.Problem().empty() ? resolver.Problem() : errors.Text();
    } catch (const OutOfMemoryException&) {
        // This type does not derive from XMLException, so the handler below would not catch it.
        problem = "out of memory";
    } catch (const XMLException& e) {
        problem = ToUtf8(e.getMessage());
    }
    if (problem.empty()) return std::nullopt;
    return RelativeTo(qifDir, problem);
}

}  // namespace qifvalidate
