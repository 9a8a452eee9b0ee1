/*
 * Sets up the folder in which whole validation runs take place and reads back the reports they
 * write. Tests and the fake tool talk only through files in the tools folder's bin: SetToolOutput
 * writes what the tool will print, and the tool adds a line to a log that ToolRuns counts. The
 * constructor has to make the folders before it links the schema set and installs the tool.
 * ReadReport needs no RunFolder and works on any report path.
 */
#include "validator_fixture.h"

#include <algorithm>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace validatortest {

const char* const kCleanToolOutput =
    "<?xml version=\"1.0\"?>\n<CheckReport>\n  <CheckFormat/>\n  <CheckQuality/>\n  <CheckSemantic/>\n"
    "</CheckReport>\n";

RunFolder::RunFolder(const std::string& name)
{
    // The prefix puts a space into both paths even with the default name, so each run also tries
    // paths that need quoting.
    qifDir_ = dir_ / ("qif " + name);
    toolsDir_ = dir_ / ("tools " + name);
    // The order matters: || stops at the first failure, and each parent is made before its
    // subfolder.
    if (::mkdir(qifDir_.c_str(), 0755) != 0 || ::mkdir(toolsDir_.c_str(), 0755) != 0 ||
        ::mkdir((toolsDir_ + "/bin").c_str(), 0755) != 0 || ::mkdir((qifDir_ + "/QIFCheck").c_str(), 0755) != 0)
        throw std::runtime_error("cannot make run folder");
    testsupport::LinkSchemaSet(qifDir_);
    testsupport::WriteFile(qifDir_ + "/QIFCheck/Check.xsl", "<!-- the fake tool does not read this -->\n");
#if defined(_WIN32)
    // Windows runs no shell scripts: a program that does what the script does.
    testsupport::InstallFakeTool(toolsDir_ + "/bin/xsltproc.exe");
#else
    // The script finds its files next to itself, so no path is pasted in.
    testsupport::WriteScript(toolsDir_ + "/bin/xsltproc",
                             "#!/bin/sh\nhere=$(dirname \"$0\")\necho run >> \"$here/runs\"\n"
                             "cat \"$here/output\"\n");
#endif
    // Without this the script's cat would find no output file in a test that never sets one.
    SetToolOutput(kCleanToolOutput);
}

void RunFolder::SetToolOutput(const std::string& output) const
{
    testsupport::WriteFile(toolsDir_ + "/bin/output", output);
}

int RunFolder::ToolRuns() const
{
    const std::string runs = toolsDir_ + "/bin/runs";
    // The log appears with the first run, so no file means zero runs.
    if (!testsupport::PathExists(runs)) return 0;
    const std::string text = testsupport::ReadFile(runs);
    // The script's echo ends each entry with a newline: "run\nrun\n" counts as 2.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string RunFolder::CopySample(const std::string& relative, const std::string& name) const
{
    const std::string target = dir_ / name;
    testsupport::WriteFile(target, testsupport::ReadFile(testsupport::SamplesDir() + "/" + relative));
    return target;
}

ReportCounts ReadReport(const std::string& path)
{
    ReportCounts counts;
    testsupport::XmlFile report(path);
    if (!report.ok() || testsupport::NodeName(report.root()) != "qif_validation") return counts;
    auto* xsd = testsupport::Child(report.root(), "XSDValidation");
    if (!xsd) return counts;
    // Set once the root and XSDValidation are found. A list absent after that leaves its string
    // empty, which is distinct from a count of "0".
    counts.parsed = true;
    if (auto* e = testsupport::Child(xsd, "Warnings")) counts.warnings = testsupport::Attribute(e, "count");
    if (auto* e = testsupport::Child(xsd, "Errors")) counts.errors = testsupport::Attribute(e, "count");
    if (auto* e = testsupport::Child(xsd, "FatalErrors")) counts.fatalErrors = testsupport::Attribute(e, "count");
    counts.hasRuleCheckSection = testsupport::Child(report.root(), "XSLTValidation") != nullptr;
    return counts;
}

}  // namespace validatortest
