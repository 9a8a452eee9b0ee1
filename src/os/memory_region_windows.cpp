#include "os/memory_region.h"

#include <new>

#include "os/windows_api.h"

namespace QIFValidation::os {

MemoryRegion::MemoryRegion(std::size_t bytes, Pages pages) : size_(bytes)
{
    const bool commit = pages == Pages::Committed;
    void* block = commit ? ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)
                         : ::VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (!block) throw std::bad_alloc();
    data_ = static_cast<char*>(block);
}

void MemoryRegion::Release()
{
    if (!data_) return;
    ::VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace QIFValidation::os
