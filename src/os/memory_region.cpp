#include "os/memory_region.h"

namespace QIFValidation::os {

MemoryRegion::MemoryRegion(MemoryRegion&& other) noexcept
    : data_(other.data_), size_(other.size_), registered_(other.registered_)
{
    other.data_ = nullptr;
    other.size_ = 0;
    other.registered_ = false;
}

MemoryRegion::~MemoryRegion() { Release(); }

}  // namespace QIFValidation::os
