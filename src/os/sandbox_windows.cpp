// Windows: the child runs with a restricted form of the host's token
// (every privilege but the one to traverse folders removed) at low
// integrity. Low integrity stops writes to everything labelled above it,
// which is every file and folder of the user but the LocalLow ones; it
// does not stop reads. See docs/security.md.
#include "os/sandbox.h"

#include <cerrno>

#include "os/unique_handle.h"
#include "os/windows_api.h"

namespace QIFValidation::os {
namespace {

class LowIntegritySid {
public:
    LowIntegritySid()
    {
        SID_IDENTIFIER_AUTHORITY mandatory = SECURITY_MANDATORY_LABEL_AUTHORITY;
        if (!::AllocateAndInitializeSid(&mandatory, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &sid_))
            sid_ = nullptr;
    }
    ~LowIntegritySid()
    {
        if (sid_) ::FreeSid(sid_);
    }
    LowIntegritySid(const LowIntegritySid&) = delete;
    LowIntegritySid& operator=(const LowIntegritySid&) = delete;
    PSID get() const noexcept { return sid_; }

private:
    PSID sid_ = nullptr;
};

// A primary token for the child, or null when the system refuses one.
HANDLE MakeConfinedToken()
{
    UniqueHandle own;
    if (!::OpenProcessToken(::GetCurrentProcess(),
                            TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT,
                            own.out()))
        return nullptr;
    UniqueHandle restricted;
    if (!::CreateRestrictedToken(own.get(), DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr,
                                 restricted.out()))
        return nullptr;
    const LowIntegritySid low;
    if (!low.get()) return nullptr;
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = low.get();
    if (!::SetTokenInformation(restricted.get(), TokenIntegrityLevel, &label,
                               static_cast<DWORD>(sizeof label + ::GetLengthSid(low.get()))))
        return nullptr;
    return restricted.release();
}

bool CanMakeConfinedToken()
{
    UniqueHandle token;
    *token.out() = MakeConfinedToken();
    return token.get() != nullptr;
}

}  // namespace

int LandlockAbiVersion() { return 0; }

bool SandboxAvailable()
{
    static const bool available = CanMakeConfinedToken();
    return available;
}

ToolSandbox::~ToolSandbox()
{
    if (handle_ != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Reads are not confined on Windows: the paths only matter on Linux.
bool ToolSandbox::Prepare(const std::string&, const std::vector<std::string>&)
{
    if (Prepared()) return false;
    HANDLE token = MakeConfinedToken();
    if (!token) return false;
    handle_ = reinterpret_cast<std::intptr_t>(token);
    return true;
}

int ToolSandbox::EnterInChild() const noexcept { return ENOSYS; }

}  // namespace QIFValidation::os
