// qif-validate: validates one QIF document with the orvel QIF validator and
// prints a summary of the report it wrote.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "QIFValidator.h"
#include "command_line.h"
#include "default_paths.h"
#include "exit_status.h"
#include "preflight.h"
#include "report_summary.h"
#include "report_target.h"
#include "summary_text.h"
#include "xml_text.h"

namespace {

using namespace qifvalidate;

int Fail(const std::string& message)
{
    std::cerr << kProgramName << ": " << message << '\n';
    return kExitNoReport;
}

// The library may let exceptions of the XML library through; they end this
// run without a report, not the program with an abort.
bool RunValidator(const RunPaths& paths, const std::string& reportFile, std::string& failure)
{
    try {
        QIFValidation::QIFValidator validator(paths.inputFile.c_str(), reportFile.c_str(),
                                              paths.toolsDir.c_str(), paths.qifDir.c_str());
        return validator.Validate();
    } catch (const xercesc::XMLException& e) {
        failure = ": " + ToUtf8(e.getMessage());
    } catch (const xercesc::DOMException& e) {
        failure = ": " + ToUtf8(e.getMessage());
    } catch (const std::exception& e) {
        failure = std::string(": ") + e.what();
    } catch (...) {
        failure = ": unknown exception";
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (commandLine.action) {
    case Action::ShowHelp: std::cout << HelpText(DefaultQifDir()); return kExitClean;
    case Action::ShowVersion: std::cout << VersionText(); return kExitClean;
    case Action::UsageError:
        return Fail(commandLine.error + " (try '" + kProgramName + " --help')");
    case Action::Run: break;
    }

    const RunOptions& options = commandLine.options;
    const RunPaths paths{options.inputFile, options.reportFile, options.qifDir.value_or(DefaultQifDir()),
                         options.toolsDir};
    if (const auto problem = CheckRunPaths(paths)) return Fail(*problem);

    std::string targetError;
    const auto target = ReportTarget::For(paths.reportFile, targetError);
    if (!target) return Fail(targetError);
    std::string failure;
    const bool written = RunValidator(paths, target->WrittenPath(), failure);
    // The library's own messages go to standard output; let them out before
    // ours, so that a terminal shows them in the order they happened.
    std::cout.flush();
    std::fflush(stdout);
    if (!written) return Fail("validation of '" + paths.inputFile + "' failed, no report written" + failure);

    // Delivered before the summary is read, so that the path holds what the
    // library wrote whatever the summary finds, as a regular file would.
    if (const auto problem = target->Deliver()) return Fail(*problem);
    const ReportReadResult read = ReadReportSummary(target->WrittenPath(), paths.reportFile);
    if (!read.summary) return Fail(read.error);
    std::cerr << SummaryText(*read.summary, paths.inputFile, paths.reportFile, options.quiet);
    return ExitStatusFor(*read.summary);
}
