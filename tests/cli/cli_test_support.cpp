#include "cli_test_support.h"

#include <cerrno>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace clitest {

using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::WriteScript;

namespace {

// posix_spawn reports failures as return values, not through errno.
void Check(int result, const char* what)
{
    if (result != 0) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result));
}

void MakeDir(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path);
}

void Link(const std::string& target, const std::string& link)
{
    if (::symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("cannot link " + link);
}

// Single-quoted for the shell: the script must print the text byte for byte.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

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

ProcessResult RunQifValidate(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    const testsupport::TempDir capture;
    const std::string outFile = setup.stdoutFile.empty() ? capture / "stdout" : setup.stdoutFile;
    const std::string errFile = capture / "stderr";

    // Both ends close on exec; the child gets the write end as its stdout.
    int pipeEnds[2] = {-1, -1};
    if (setup.stdoutPipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");

    posix_spawn_file_actions_t actions;
    Check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    Check(posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0), "addopen stdin");
    if (setup.stdoutPipe)
        Check(posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1), "adddup2 stdout");
    else if (!setup.stdoutFile.empty())
        Check(posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY, 0), "addopen stdout");
    else
        Check(posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
              "addopen stdout");
    Check(posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
          "addopen stderr");
    if (!setup.workingDirectory.empty())
        Check(posix_spawn_file_actions_addchdir_np(&actions, setup.workingDirectory.c_str()), "addchdir");

    // coreutils' timeout passes the program's exit status through and dies
    // of the same signal when the program does.
    const std::vector<std::string> command = [&] {
        std::vector<std::string> all{"/usr/bin/timeout", "--kill-after=10", "60", QIF_VALIDATE_EXE};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }();
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : setup.environment) replaced = replaced || own.rfind(name, 0) == 0;
        if (!replaced) environment.push_back(text);
    }
    environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProcessResult result;
    if (setup.stdoutPipe) {
        ::close(pipeEnds[1]);
        // Read while the program runs: a report larger than the pipe's
        // buffer must not block it.
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeEnds[0]);
    }
    Check(spawned, "posix_spawn");

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!setup.stdoutPipe) result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string CheckOutput(const std::string& format, const std::string& quality, const std::string& semantic)
{
    return "<?xml version=\"1.0\"?>\n<CheckReport><CheckFormat>" + format + "</CheckFormat><CheckQuality>" +
           quality + "</CheckQuality><CheckSemantic>" + semantic + "</CheckSemantic></CheckReport>\n";
}

std::string CleanCheckOutput() { return CheckOutput("", "", ""); }

Workbench::Workbench(const std::string& toolOutput)
    : qifDir_(temp_ / "qif dir"), toolsDir_(temp_ / "tools")
{
    MakeDir(qifDir_);
    Link(testsupport::SchemaDir() + "/QIFApplications", qifDir_ + "/QIFApplications");
    Link(testsupport::SchemaDir() + "/QIFLibrary", qifDir_ + "/QIFLibrary");
    MakeDir(qifDir_ + "/QIFCheck");
    // Never applied: the fake tool below ignores its stylesheet.
    WriteFile(qifDir_ + "/QIFCheck/Check.xsl",
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n");
    MakeDir(toolsDir_);
    MakeDir(toolsDir_ + "/bin");
    SetToolOutput(toolOutput);
}

void Workbench::SetToolOutput(const std::string& output)
{
    WriteScript(toolsDir_ + "/bin/xsltproc",
                "#!/bin/sh\n"
                "printf '%s\\n' \"$@\" > " + ShellQuoted(temp_ / "tool-arguments") + "\n"
                "printf '%s' " + ShellQuoted(output) + "\n");
}

bool Workbench::ToolRan() const { return testsupport::PathExists(temp_ / "tool-arguments"); }

std::vector<std::string> Workbench::ToolArguments() const { return Lines(ReadFile(temp_ / "tool-arguments")); }

std::vector<std::string> Workbench::Arguments(const std::vector<std::string>& operands) const
{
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
    return Replaced(CleanSampleText(), "<InspectionStatusEnum>PASS</InspectionStatusEnum>",
                    "<InspectionStatusEnum>MAYBE</InspectionStatusEnum>");
}

std::string NotWellFormedText()
{
    const std::string text = CleanSampleText();
    return text.substr(0, text.find("<Results>") + 5);
}

}  // namespace clitest
