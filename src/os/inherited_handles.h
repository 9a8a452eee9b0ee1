// Windows only: a child process started with bInheritHandles would get
// every inheritable handle of its parent; the attribute list made here
// restricts it to the handles named.
#ifndef ORVEL_OS_INHERITED_HANDLES_H
#define ORVEL_OS_INHERITED_HANDLES_H

#if defined(_WIN32)

#include <vector>

#include "os/windows_api.h"

namespace QIFValidation::os {

class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles);
    ~InheritedHandles();
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    // For STARTUPINFOEXW::lpAttributeList; null when the system refused.
    LPPROC_THREAD_ATTRIBUTE_LIST get() const noexcept { return ready_ ? list_ : nullptr; }

private:
    std::vector<HANDLE> handles_;  // the attribute points at them until the child is started
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ready_ = false;
};

}  // namespace QIFValidation::os

#endif

#endif
