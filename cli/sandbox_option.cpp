#include "sandbox_option.h"

#include <cstdlib>

#include "os/sandbox.h"

namespace qifvalidate {

std::string ApplySandboxOption(const RunOptions& options)
{
    if (options.sandbox) {
#if defined(_WIN32)
        _putenv_s(kSandboxVariable, options.sandbox->c_str());
#else
        ::setenv(kSandboxVariable, options.sandbox->c_str(), 1);
#endif
    }
    if (QIFValidation::os::SandboxAvailable()) return {};
    const char* value = std::getenv(kSandboxVariable);
    const std::string mode = value ? value : "";
    if (mode == "off") return {};
    const std::string what = std::string(kProgramName) + ": this system offers no sandbox for xsltproc (Linux: Landlock)";
    if (mode == "require") return what + ": the rule checks are not run\n";
    return what + ": the rule checks run unconfined (--sandbox=require refuses them instead)\n";
}

}  // namespace qifvalidate
