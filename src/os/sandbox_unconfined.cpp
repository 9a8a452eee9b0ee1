// Systems without a sandbox the library knows how to use: nothing is
// confined, and a host that requires confinement gets no rule checks.
#include "os/sandbox.h"

#include <cerrno>

namespace QIFValidation::os {

int LandlockAbiVersion() { return 0; }

bool SandboxAvailable() { return false; }

ToolSandbox::~ToolSandbox() = default;

bool ToolSandbox::Prepare(const std::string&, const std::vector<std::string>&) { return false; }

int ToolSandbox::EnterInChild() const noexcept { return ENOSYS; }

}  // namespace QIFValidation::os
