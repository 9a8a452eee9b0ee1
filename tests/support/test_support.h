// Helpers shared by the test programs: temporary folders, files, capturing
// standard output, and reading XML reports back.
#ifndef ORVEL_TEST_SUPPORT_H
#define ORVEL_TEST_SUPPORT_H

#include <cstdint>
#if defined(_WIN32)
#include <fcntl.h>
#endif
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#if defined(_WIN32)
// The environment calls the tests use, in their Windows forms. _putenv_s
// changes the process environment too, which the library's getenv reads.
inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
// Windows folders have no POSIX mode bits. The tests' paths are UTF-8,
// which the narrow _mkdir would read in the ANSI code page.
int mkdir(const char* path, int mode);
// What the tests' open() calls mean by it: not inherited by child processes.
#if !defined(O_CLOEXEC)
#define O_CLOEXEC _O_NOINHERIT
#endif
#include "posix_shims_windows.h"
// Starts a test that has no Windows form: there it is reported as skipped
// with `reason`; elsewhere it does nothing.
#define ORVEL_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << reason
#else
#define ORVEL_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

namespace testsupport {

// The shared QIF schema set and sample documents (never copied into the repo).
std::string SchemaDir();   // .../shared/qif3
std::string SamplesDir();  // .../shared/qif3-samples
std::string SourceDir();   // the project's source tree
std::string BuildDir();    // the build tree
// The assembled resources folder (QIFCheck + the schema set); the default
// qif dir of the command-line host.
std::string ResourcesDir();
// The tools dir of the real rule-check tool (its bin/xsltproc): /usr on
// Linux; on Windows the folder of the cross-built xsltproc.exe.
std::string RealToolsDir();
// That tool itself.
std::string RealXsltproc();
// True when the assembled resources hold the project's stylesheet and that
// tool is there: what a run with the real rule checks needs.
bool RealRuleChecksAvailable();
// The rule-check tool below `toolsDir` and the stylesheet below `qifDir`, in
// the form the library joins them: .../bin/xsltproc and
// .../QIFCheck/Check.xsl, on Windows with backslashes and
// ...\bin\xsltproc.exe; the folder stays as given.
std::string ToolProgram(const std::string& toolsDir);
std::string StylesheetIn(const std::string& qifDir);
// A relative path as the library hands it to the tool when it starts with
// '-': behind ./ (Windows: .\), so that the tool cannot take it for an
// option.
std::string InCurrentFolder(const std::string& relative);

// Every *.qif / *.QIF below SamplesDir(), sorted.
std::vector<std::string> SampleDocuments();

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
// True for a name that no file name of this system can hold (on Windows,
// one with '"'), after printing that the test passes over it.
bool UnnamableHere(const std::string& name);
// The names in `folder` (not "." and ".."), sorted; {"cannot open
// <folder>"} when it cannot be listed, which no expected list matches.
std::vector<std::string> FolderEntries(const std::string& folder);
// `text` with every `from` in it replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
// Links QIFApplications/ and QIFLibrary/ of the shipped schema set into the
// folder `qifDir` (which must exist): a qif dir without copying 3 MB.
void LinkSchemaSet(const std::string& qifDir);
// Runs `body` as an unprivileged user: directly when the tests already run
// as one, in a child process switched to nobody (65534) when they run as
// root, which file permissions would not stop. Returns 0 when `body`
// returned true, 1 when false, and 77 when the switch was impossible or
// that user cannot read every path of `mustRead` (say, a checkout in a
// private home folder). On Windows, which has no POSIX permission bits,
// always 77.
int RunWithoutPrivileges(const std::function<bool()>& body, const std::vector<std::string>& mustRead = {});
// A stand-in for the rule-check tool reads and writes the test's own files
// (what it recorded, what it serves), which the sandbox rightly refuses:
// sets ORVEL_QIF_SANDBOX=off for the rest of the test's process. The
// stand-ins below call it; CTest runs each test in a process of its own.
void RunRuleChecksUnconfined();
// Writes an executable shell script (on Windows just the file: Windows runs
// no shell scripts). Rule checks run unconfined from then on.
void WriteScript(const std::string& path, const std::string& body);

#if defined(_WIN32)
std::wstring Utf8ToWide(const std::string& utf8);
// Copies the stand-in rule-check program (tests/windows/fake_tool.cpp) to
// `path`: where the Linux tests write a shell script, it records each run
// in "runs" beside itself and prints the file "output" beside itself.
void InstallFakeTool(const std::string& path);
#endif

// Collects what is written to the process's standard output (file
// descriptor 1, so both C and C++ streams) while the object lives.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    // Stops capturing (if still capturing) and returns everything captured.
    std::string Finish();

private:
    int savedFd_ = -1;
    std::string file_;
    bool finished_ = false;
    std::string text_;
};

// A loopback TCP listener that notices any connection attempt: proof that
// nothing was fetched from the network.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    std::string Url(const std::string& file) const;
    bool WasContacted() const;

private:
#if defined(_WIN32)
    std::uintptr_t socket_ = 0;
#else
    int fd_ = -1;
#endif
    int port_ = 0;
};

// A DOCTYPE for `root` whose entity a9 expands to 10^9 copies of "lol"
// (the "billion laughs" document).
std::string BillionLaughsDoctype(const std::string& root);

// Makes sure the XML library is initialised for the tests' own use.
void EnsureXercesInitialized();

// A parsed XML file (no validation, no namespaces) for assertions.
class XmlFile {
public:
    explicit XmlFile(const std::string& path);
    static std::unique_ptr<XmlFile> FromString(const std::string& xml);
    xercesc::DOMDocument* document() const;
    xercesc::DOMElement* root() const;
    bool ok() const { return root() != nullptr; }

private:
    XmlFile() = default;
    std::unique_ptr<xercesc::XercesDOMParser> parser_;
};

std::string ToUtf8(const XMLCh* text);
std::string NodeName(const xercesc::DOMNode* node);
std::string Attribute(const xercesc::DOMElement* element, const std::string& name);
std::string TextContent(const xercesc::DOMNode* node);
// Direct child elements, optionally only those with the given name.
std::vector<xercesc::DOMElement*> ChildElements(const xercesc::DOMNode* parent, const std::string& name = "");
// The one direct child element with this name, or null.
xercesc::DOMElement* Child(const xercesc::DOMNode* parent, const std::string& name);

}  // namespace testsupport

#endif
