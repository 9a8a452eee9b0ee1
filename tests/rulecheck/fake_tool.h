// A stand-in for the rule-check tool.
#ifndef ORVEL_TESTS_RULECHECK_FAKE_TOOL_H
#define ORVEL_TESTS_RULECHECK_FAKE_TOOL_H

#include <string>
#include <vector>

#include "test_support.h"

namespace rulechecktest {

// A shell script placed as <toolsDir>/bin/xsltproc. It records its argument
// vector ($0 first, one per line) and prints a chosen output byte for byte,
// for output that the real xsltproc would never print. On Windows it is
// tests/windows/fake_tool.cpp's program, which does the same with files
// beside itself.
class FakeTool {
public:
    // `folderName` is created inside a fresh temporary folder and becomes
    // toolsDir, so that a test can give it blanks or shell syntax.
    explicit FakeTool(const std::string& folderName = "tools");
    void Serve(const std::string& output, int exitCode = 0);
    const std::string& toolsDir() const { return toolsDir_; }
#if defined(_WIN32)
    std::string program() const { return toolsDir_ + "/bin/xsltproc.exe"; }
#else
    std::string program() const { return toolsDir_ + "/bin/xsltproc"; }
#endif
    // Empty when the tool did not run.
    std::vector<std::string> RecordedArguments() const;
    // A file name in the temporary folder, for the tests' own files.
    std::string Path(const std::string& name) const { return dir_ / name; }

private:
    testsupport::TempDir dir_;
    std::string toolsDir_;
};

// A qif folder holding the tests' own stylesheet as QIFCheck/Check.xsl,
// and, when asked, links to the shipped schema set.
class StylesheetFolder {
public:
    explicit StylesheetFolder(bool withSchemaSet = false);
    const std::string& path() const { return dir_.path(); }

private:
    testsupport::TempDir dir_;
};

}  // namespace rulechecktest

#endif
