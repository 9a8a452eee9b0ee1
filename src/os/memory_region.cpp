#include "os/memory_region.h"

namespace QIFValidation::os {

MemoryRegion::MemoryRegion(MemoryRegion&& other) noexcept : data_(other.data_), size_(other.size_)
{
    other.data_ = nullptr;
    other.size_ = 0;
}

MemoryRegion::~MemoryRegion() { Release(); }

}  // namespace QIFValidation::os
