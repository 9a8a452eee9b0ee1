#include "os/memory_region.h"

#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ORVEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ORVEL_LEAK_CHECKED 1
#endif
#endif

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
#if defined(ORVEL_LEAK_CHECKED)
    // The leak checker scans the heap, not mappings: heap blocks that only
    // a region points at (a schema set's pool keeps its later additions on
    // the heap) would pass for leaks.
    if (commit) {
        __lsan_register_root_region(data_, size_);
        registered_ = true;
    }
#endif
}

void MemoryRegion::Release()
{
    if (!data_) return;
#if defined(ORVEL_LEAK_CHECKED)
    if (registered_) __lsan_unregister_root_region(data_, size_);
    registered_ = false;
#endif
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace QIFValidation::os
