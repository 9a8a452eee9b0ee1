#include "os/memory_region.h"

#include <new>

#include <sys/mman.h>

namespace QIFValidation::os {

MemoryRegion::MemoryRegion(std::size_t bytes, Pages pages) : size_(bytes)
{
    const bool commit = pages == Pages::Committed;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_POPULATE)
    if (commit) flags |= MAP_POPULATE;
#endif
    if (!commit) flags |= MAP_NORESERVE;
    void* block = ::mmap(nullptr, bytes, commit ? PROT_READ | PROT_WRITE : PROT_NONE, flags, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(block);
}

void MemoryRegion::Release()
{
    if (!data_) return;
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace QIFValidation::os
