// A block of zeroed memory that is committed as a whole: on Linux its pages
// are mapped in one call (MAP_POPULATE), which costs a fraction of taking
// one page fault per page as an ordinary heap block does when it is first
// written. Arenas that fill their blocks at once use it.
#ifndef ORVEL_OS_MEMORY_REGION_H
#define ORVEL_OS_MEMORY_REGION_H

#include <cstddef>

namespace QIFValidation::os {

class MemoryRegion {
public:
    enum class Pages { Committed, ReservedOnly };
    // Throws std::bad_alloc when the system gives no such block.
    // ReservedOnly takes the address space alone, never to be written: a
    // reserve to give back when memory runs out.
    explicit MemoryRegion(std::size_t bytes, Pages pages = Pages::Committed);
    ~MemoryRegion();
    MemoryRegion(MemoryRegion&& other) noexcept;
    MemoryRegion& operator=(MemoryRegion&&) = delete;
    MemoryRegion(const MemoryRegion&) = delete;
    MemoryRegion& operator=(const MemoryRegion&) = delete;

    char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // Gives the block back now.
    void Reset() { Release(); }

private:
    void Release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool registered_ = false;  // with the leak checker, in a sanitizer build
};

}  // namespace QIFValidation::os

#endif
