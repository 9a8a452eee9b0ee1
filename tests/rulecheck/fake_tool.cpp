#include "fake_tool.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace rulechecktest {

FakeTool::FakeTool(const std::string& folderName) : toolsDir_(dir_ / folderName)
{
    fs::create_directories(toolsDir_ + "/bin");
    // Makes the program usable at once: it prints nothing and exits with 0.
    Serve("");
}

#if defined(_WIN32)
void FakeTool::Serve(const std::string& output, int exitCode)
{
    const std::string bin = toolsDir_ + "/bin/";
    // The program is installed once; later calls only change the files it reads.
    if (!testsupport::PathExists(program())) testsupport::InstallFakeTool(program());
    testsupport::WriteFile(bin + "output", output);
    testsupport::WriteFile(bin + "exit-code", std::to_string(exitCode));
    fs::remove(fs::u8path(bin + "argv"));
}

std::vector<std::string> FakeTool::RecordedArguments() const
{
    std::vector<std::string> lines;
    const std::string argv = toolsDir_ + "/bin/argv";
    if (!testsupport::PathExists(argv)) return lines;
    std::istringstream text(testsupport::ReadFile(argv));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}
#else
void FakeTool::Serve(const std::string& output, int exitCode)
{
    // Path() results are pasted between single quotes in the script, where a quote would end the
    // string. folderName is not part of them and may hold one.
    if (dir_.path().find('\'') != std::string::npos)
        throw std::logic_error("the temporary folder must not hold a single quote");
    testsupport::WriteFile(Path("served-output"), output);
    ::unlink(Path("argv").c_str());
    std::ostringstream script;
    // printf repeats its format for each argument, giving one line apiece.
    script << "#!/bin/sh\n"
           << "printf '%s\\n' \"$0\" \"$@\" > '" << Path("argv") << "'\n"
           << "cat '" << Path("served-output") << "'\n"
           << "exit " << exitCode << "\n";
    testsupport::WriteScript(program(), script.str());
}

std::vector<std::string> FakeTool::RecordedArguments() const
{
    std::vector<std::string> lines;
    if (!testsupport::PathExists(Path("argv"))) return lines;
    std::istringstream text(testsupport::ReadFile(Path("argv")));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}
#endif

StylesheetFolder::StylesheetFolder(bool withSchemaSet)
{
    if (withSchemaSet) testsupport::LinkSchemaSet(dir_.path());
    // copy_file does not create missing parent folders.
    std::filesystem::create_directories(dir_ / "QIFCheck");
    std::filesystem::copy_file(testsupport::SourceDir() + "/tests/rulecheck/fixtures/Check.xsl",
                               dir_ / "QIFCheck/Check.xsl");
}

}  // namespace rulechecktest
