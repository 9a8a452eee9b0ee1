#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#if !defined(_WIN32)
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

namespace fs = std::filesystem;
using namespace xercesc;

namespace testsupport {

std::string SchemaDir() { return ORVEL_TEST_SCHEMA_DIR; }
std::string SamplesDir() { return ORVEL_TEST_SAMPLES_DIR; }
std::string SourceDir() { return ORVEL_TEST_SOURCE_DIR; }
std::string BuildDir() { return ORVEL_TEST_BUILD_DIR; }
std::string ResourcesDir() { return ORVEL_TEST_RESOURCES_DIR; }
#if defined(_WIN32)
std::string RealToolsDir() { return ORVEL_TEST_TOOLS_DIR; }
std::string ToolProgram(const std::string& toolsDir) { return toolsDir + "\\bin\\xsltproc.exe"; }
std::string StylesheetIn(const std::string& qifDir) { return qifDir + "\\QIFCheck\\Check.xsl"; }
std::string InCurrentFolder(const std::string& relative) { return ".\\" + relative; }
#else
std::string RealToolsDir() { return "/usr"; }
std::string ToolProgram(const std::string& toolsDir) { return toolsDir + "/bin/xsltproc"; }
std::string StylesheetIn(const std::string& qifDir) { return qifDir + "/QIFCheck/Check.xsl"; }
std::string InCurrentFolder(const std::string& relative) { return "./" + relative; }
#endif
std::string RealXsltproc() { return ToolProgram(RealToolsDir()); }
bool RealRuleChecksAvailable()
{
    return PathExists(ResourcesDir() + "/QIFCheck/Check.xsl") && PathExists(RealXsltproc());
}

void RunRuleChecksUnconfined() { setenv("ORVEL_QIF_SANDBOX", "off", 1); }

std::vector<std::string> SampleDocuments()
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(SamplesDir())) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".qif") found.push_back(entry.path().string());
    }
    // Directory iteration has no defined order; sorting keeps the list the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

#if !defined(_WIN32)
// The Windows forms are in test_support_windows.cpp.
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. With TMPDIR=/var/tmp the pattern is
    // /var/tmp/orvel-test-XXXXXX, and mkdtemp overwrites the six X's in place, hence the writable,
    // NUL-terminated copy.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvel-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Restore permissions that a test may have taken away before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

#endif

void WriteFile(const std::string& path, const std::string& content)
{
#if defined(_WIN32)
    // The paths are UTF-8; a narrow name would be read in the ANSI code page.
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
#else
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
#endif
    out << content;
    // A failed open leaves the stream in a failed state too, so this one check also covers
    // opening.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
#if defined(_WIN32)
    std::ifstream in(fs::u8path(path), std::ios::binary);
#else
    std::ifstream in(path, std::ios::binary);
#endif
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool UnnamableHere(const std::string& name)
{
#if defined(_WIN32)
    if (name.find('"') == std::string::npos) return false;
    std::cout << "skipped on Windows: \"" << name << "\" (no Windows file name holds '\"')\n";
    return true;
#else
    static_cast<void>(name);
    return false;
#endif
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
#if defined(_WIN32)
    const fs::path path = fs::u8path(folder);
#else
    const fs::path path = folder;
#endif
    std::error_code error;
    fs::directory_iterator it(path, error);
    if (error) return {"cannot open " + folder};
    std::vector<std::string> names;
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        names.push_back(it->path().filename().u8string());
    if (error) return {"cannot open " + folder};
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

#if !defined(_WIN32)
bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void LinkSchemaSet(const std::string& qifDir)
{
    for (const char* part : {"QIFApplications", "QIFLibrary"})
        fs::create_directory_symlink(SchemaDir() + "/" + part, qifDir + "/" + part);
}

int RunWithoutPrivileges(const std::function<bool()>& body, const std::vector<std::string>& mustRead)
{
    if (::geteuid() != 0) return body() ? 0 : 1;
    // The child inherits a copy of unflushed buffers, so text left in them here could be printed
    // twice.
    std::cout.flush();
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return 77;
    if (child == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        for (const std::string& path : mustRead)
            if (::access(path.c_str(), R_OK) != 0) ::_exit(77);
        // The body runs in the child's copy of memory. Variables it changes keep their old values
        // in the parent; only the exit code comes back.
        const bool ok = body();
        // _exit does not flush the C and C++ streams, so the body's output would be lost without
        // this.
        std::cout.flush();
        std::fflush(stdout);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and counts as a failure, 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void WriteScript(const std::string& path, const std::string& body)
{
    RunRuleChecksUnconfined();
    WriteFile(path, body);
    ::chmod(path.c_str(), 0755);
}

StdoutCapture::StdoutCapture()
{
    // Text buffered before the capture belongs to the real output, so it must leave before
    // descriptor 1 is switched.
    std::cout.flush();
    std::fflush(stdout);
    char name[] = "/tmp/orvel-stdout-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    file_ = name;
    // savedFd_ keeps the original output open for Finish. After dup2, descriptor 1 holds the
    // temporary file open by itself, so fd can be closed.
    savedFd_ = dup(1);
    dup2(fd, 1);
    close(fd);
}

std::string StdoutCapture::Finish()
{
    if (!finished_) {
        // This flush must come before descriptor 1 is restored, or the last buffered text would
        // miss the file.
        std::cout.flush();
        std::fflush(stdout);
        dup2(savedFd_, 1);
        close(savedFd_);
        // Later calls, including the destructor's, skip the block and return the kept text_, so
        // savedFd_ is not closed twice.
        finished_ = true;
        text_ = ReadFile(file_);
        ::unlink(file_.c_str());
    }
    return text_;
}

StdoutCapture::~StdoutCapture() { Finish(); }

LoopbackListener::LoopbackListener()
{
    // Non-blocking, so that accept in WasContacted returns at once when nobody has connected.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    // The port was left 0, which lets the system pick a free one; getsockname reads back which.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { ::close(fd_); }

// The system completes connections into the listen queue by itself, so a contact made earlier is
// still found here. Each call takes one connection off the queue: after a single contact, the
// first call returns true and the next false.
bool LoopbackListener::WasContacted() const
{
    const int client = ::accept(fd_, nullptr, nullptr);
    if (client >= 0) ::close(client);
    return client >= 0;
}

#endif

std::string LoopbackListener::Url(const std::string& file) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
}

std::string BillionLaughsDoctype(const std::string& root)
{
    std::string entities = "<!DOCTYPE " + root + " [\n<!ENTITY a0 \"lol\">\n";
    // Each level refers ten times to the one below: a1 is 10 copies of "lol", a2 is 100, and a9 is
    // 10^9, or 3*10^9 characters. Nothing expands until the caller's document body refers to an
    // entity.
    for (int level = 1; level < 10; ++level) {
        entities += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) entities += "&a" + std::to_string(level - 1) + ";";
        entities += "\">\n";
    }
    return entities + "]>\n";
}

void EnsureXercesInitialized()
{
    // Only the first initialisation of Xerces in a process chooses its memory manager; a program
    // that installs its own must do so before this runs.
    static bool done = false;
    if (!done) {
        XMLPlatformUtils::Initialize();
        done = true;
    }
}

XmlFile::XmlFile(const std::string& path)
{
    EnsureXercesInitialized();
    parser_ = std::make_unique<XercesDOMParser>();
    parser_->setValidationScheme(XercesDOMParser::Val_Never);
    parser_->setDoNamespaces(false);
    parser_->setLoadExternalDTD(false);
    // Exceptions from parsing are dropped here; callers check ok() or a null root() to learn
    // whether there is a document element.
    try {
#if defined(_WIN32)
        // A narrow name would be read in the ANSI code page; the path is UTF-8.
        TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(path.data()), path.size(), "UTF-8");
        parser_->parse(wide.str());
#else
        parser_->parse(path.c_str());
#endif
    } catch (...) {
    }
}

std::unique_ptr<XmlFile> XmlFile::FromString(const std::string& xml)
{
    EnsureXercesInitialized();
    // The default constructor is private, which make_unique cannot reach.
    std::unique_ptr<XmlFile> file(new XmlFile());
    file->parser_ = std::make_unique<XercesDOMParser>();
    file->parser_->setValidationScheme(XercesDOMParser::Val_Never);
    // The source reads the bytes of `xml` in place, so the string must outlive the parse, as it
    // does here.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "string");
    try {
        file->parser_->parse(source);
    } catch (...) {
    }
    return file;
}

DOMDocument* XmlFile::document() const { return parser_ ? parser_->getDocument() : nullptr; }

DOMElement* XmlFile::root() const
{
    DOMDocument* doc = document();
    return doc ? doc->getDocumentElement() : nullptr;
}

std::string ToUtf8(const XMLCh* text)
{
    // Xerces returns null text for some nodes, such as a document node; that becomes an empty
    // string.
    if (!text) return {};
    TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::string NodeName(const DOMNode* node) { return node ? ToUtf8(node->getNodeName()) : ""; }

std::string Attribute(const DOMElement* element, const std::string& name)
{
    XMLCh* xname = XMLString::transcode(name.c_str());
    // A missing attribute gives an empty string, just like one that is present but empty.
    std::string value = ToUtf8(element->getAttribute(xname));
    XMLString::release(&xname);
    return value;
}

std::string TextContent(const DOMNode* node) { return node ? ToUtf8(node->getTextContent()) : ""; }

std::vector<DOMElement*> ChildElements(const DOMNode* parent, const std::string& name)
{
    std::vector<DOMElement*> result;
    if (!parent) return result;
    for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        // Names are compared with any prefix included, so "Feature" does not match "q:Feature".
        // The node type test above makes the cast valid.
        if (name.empty() || NodeName(child) == name) result.push_back(static_cast<DOMElement*>(child));
    }
    return result;
}

DOMElement* Child(const DOMNode* parent, const std::string& name)
{
    auto children = ChildElements(parent, name);
    // Two matches give null just as none does, so a test expecting one element also notices a
    // duplicate.
    return children.size() == 1 ? children.front() : nullptr;
}

}  // namespace testsupport
