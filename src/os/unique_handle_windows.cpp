#include "os/unique_handle.h"

namespace QIFValidation::os {

UniqueHandle InheritableCopy(HANDLE original)
{
    if (original == nullptr || original == INVALID_HANDLE_VALUE) return UniqueHandle();
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return UniqueHandle();
    return UniqueHandle(copy);
}

}  // namespace QIFValidation::os
