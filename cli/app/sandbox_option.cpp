#include "sandbox_option.h"

#include "command_line.h"
#include "os/sandbox.h"

namespace qifvalidate {

std::string SandboxNotice(const QIFValidation::RunRequest& request)
{
    using QIFValidation::SandboxMode;
    if (QIFValidation::os::SandboxAvailable() || request.sandbox == SandboxMode::Off) return {};
    const std::string what =
        std::string(kProgramName) + ": this system offers no sandbox for xsltproc (Linux: Landlock)";
    if (request.sandbox == SandboxMode::Required) return what + ": the rule checks are not run\n";
    return what + ": the rule checks run unconfined (--sandbox=require refuses them instead)\n";
}

}  // namespace qifvalidate
