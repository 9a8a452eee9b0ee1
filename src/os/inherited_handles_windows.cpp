#include "os/inherited_handles.h"

#include <utility>

namespace QIFValidation::os {

InheritedHandles::InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles))
{
    // One attribute: the list of handles the child may inherit.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return;
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    ready_ = ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
}

InheritedHandles::~InheritedHandles()
{
    if (list_) ::DeleteProcThreadAttributeList(list_);
}

}  // namespace QIFValidation::os
