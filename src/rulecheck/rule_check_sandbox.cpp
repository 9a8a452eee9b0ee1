#include "rulecheck/rule_check_sandbox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace QIFValidation {
namespace {

constexpr char16_t kNoSandbox[] =
    u"The rule checks were not run: the host requires the rule-check tool to run in a sandbox, and this "
    u"system offers none.";
constexpr char16_t kNotConfined[] =
    u"The rule checks were not run: the rule-check tool could not be confined to the files it may read.";

// The files a symbolic link in the stylesheet folder leads to (a folder
// assembled from links to an installed one): the kernel judges a file by
// where it really lies. One level, as the stylesheets include each other
// by name within their folder; the folder is the host's choice, not the
// document's, so every entry is followed.
void AddLinkTargets(const std::string& folder, std::vector<std::string>& readable)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator entry(fs::u8path(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_symlink(error)) continue;
        const fs::path target = fs::canonical(entry->path(), error);
        if (!error) readable.push_back(target.u8string());
        error.clear();
    }
}

}  // namespace

SandboxMode SandboxModeFrom(const std::string& value)
{
    if (value == "require") return SandboxMode::Required;
    if (value == "off") return SandboxMode::Off;
    return SandboxMode::WhereAvailable;
}

std::u16string ConfineRuleCheckRun(os::ToolSandbox& sandbox, const RuleCheckReads& reads, SandboxMode mode)
{
    if (mode == SandboxMode::Off) return {};
    if (!os::SandboxAvailable()) return mode == SandboxMode::Required ? kNoSandbox : u"";
    std::vector<std::string> readable = reads.linkedDocuments;
    readable.push_back(reads.stylesheetFolder);
    AddLinkTargets(reads.stylesheetFolder, readable);
    readable.push_back(reads.document);
    if (!sandbox.Prepare(reads.program, readable)) return kNotConfined;
    return {};
}

}  // namespace QIFValidation
