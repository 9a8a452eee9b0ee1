#include "os/memory_region.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace QIFValidation::os {

MemoryRegion::MemoryRegion(std::size_t bytes, Pages pages) : size_(bytes)
{
    const bool commit = pages == Pages::Committed;
#if defined(_WIN32)
    void* block = commit ? ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)
                         : ::VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (!block) throw std::bad_alloc();
#else
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_POPULATE)
    if (commit) flags |= MAP_POPULATE;
#endif
    if (!commit) flags |= MAP_NORESERVE;
    void* block = ::mmap(nullptr, bytes, commit ? PROT_READ | PROT_WRITE : PROT_NONE, flags, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
#endif
    data_ = static_cast<char*>(block);
}

MemoryRegion::MemoryRegion(MemoryRegion&& other) noexcept : data_(other.data_), size_(other.size_)
{
    other.data_ = nullptr;
    other.size_ = 0;
}

MemoryRegion::~MemoryRegion() { Release(); }

void MemoryRegion::Release()
{
    if (!data_) return;
#if defined(_WIN32)
    ::VirtualFree(data_, 0, MEM_RELEASE);
#else
    ::munmap(data_, size_);
#endif
    data_ = nullptr;
    size_ = 0;
}

}  // namespace QIFValidation::os
