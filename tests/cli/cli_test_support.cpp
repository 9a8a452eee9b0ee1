// The parts of the CLI test support that are the same on every system; the
// process runner and the fake tool are in cli_test_support_posix.cpp and
// cli_test_support_windows.cpp.
#include "cli_test_support.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace clitest {

using testsupport::ReadFile;

namespace {

// Changes the first occurrence only. It throws when there is none, because a test would otherwise
// run on the unchanged sample and seem to cover the defect.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("sample lacks '" + from + "'");
    return text.replace(at, from.size(), to);
}

}  // namespace

ProcessResult RunQifValidate(const std::vector<std::string>& arguments, const std::string& workingDirectory)
{
    RunSetup setup;
    setup.workingDirectory = workingDirectory;
    return RunQifValidate(arguments, setup);
}

// Polls every 10 ms on the steady clock, which changes of the system time do not affect. The path
// is checked at least once, even with `seconds` 0. True means only that the path exists, not that
// its writer has finished.
bool WaitForPath(const std::string& path, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!testsupport::PathExists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A final line break adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". An empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The three texts go in without escaping, so markup passed here becomes elements of the report.
std::string CheckOutput(const std::string& format, const std::string& quality, const std::string& semantic)
{
    return "<?xml version=\"1.0\"?>\n<CheckReport><CheckFormat>" + format + "</CheckFormat><CheckQuality>" +
           quality + "</CheckQuality><CheckSemantic>" + semantic + "</CheckSemantic></CheckReport>\n";
}

std::string CleanCheckOutput() { return CheckOutput("", "", ""); }

std::string FakeToolStart()
{
    // The compile check passes the stylesheet twice, so its second and third arguments are equal.
    // Leaving here, before whatever the caller appends, keeps that check from being recorded as a
    // run.
    return "#!/bin/sh\n"
           "if [ \"$#\" -eq 3 ] && [ \"$2\" = \"$3\" ]; then exit 0; fi\n";
}

std::string Native(const std::string& path)
{
#if defined(_WIN32)
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
#else
    return path;
#endif
}

std::string Joined(const std::string& folder, const std::string& relative)
{
#if defined(_WIN32)
    return folder + "\\" + Native(relative);
#else
    return folder + "/" + relative;
#endif
}

std::vector<std::string> Workbench::Arguments(const std::vector<std::string>& operands) const
{
    // Option and value are separate words and no shell splits them, so folder names with blanks
    // need no quoting.
    std::vector<std::string> arguments{"--qif-dir", qifDir_, "--tools-dir", toolsDir_};
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    return arguments;
}

std::string CleanSampleText()
{
    return ReadFile(testsupport::SamplesDir() + "/Results/mitutoyo_results_serialized_pass_fail_sample.QIF");
}

std::string SchemaErrorText()
{
    // Only the first PASS becomes MAYBE, which leaves the document well-formed.
    return Replaced(CleanSampleText(), "<InspectionStatusEnum>PASS</InspectionStatusEnum>",
                    "<InspectionStatusEnum>MAYBE</InspectionStatusEnum>");
}

std::string NotWellFormedText()
{
    const std::string text = CleanSampleText();
    // Keeps five characters from the start of the tag, so the text ends in "<Resu".
    return text.substr(0, text.find("<Results>") + 5);
}

}  // namespace clitest
