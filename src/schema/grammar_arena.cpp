#include "schema/grammar_arena.h"

#include <cstddef>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace QIFValidation {

namespace {

// As the library's own manager gives: enough for any fundamental type.
constexpr std::size_t kAlignment = alignof(std::max_align_t);

std::size_t RoundedUp(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

GrammarArena::GrammarArena()
    : fallback_(xercesc::XMLPlatformUtils::fgMemoryManager),
      reserve_(kGrammarArenaRegionBytes, os::MemoryRegion::Pages::ReservedOnly)
{}

xercesc::MemoryManager* GrammarArena::getExceptionMemoryManager()
{
    return fallback_->getExceptionMemoryManager();
}

void GrammarArena::GiveUp()
{
    reserve_.Reset();
    sealed_ = true;
    throw xercesc::OutOfMemoryException();
}

void* GrammarArena::allocate(XMLSize_t size)
{
    const std::size_t rounded = RoundedUp(size == 0 ? 1 : size);
    if (sealed_) return fallback_->allocate(size);
    // The load stops at the first block it cannot have, with the reserve
    // given up for the teardown: the library's own teardown of a half-read
    // set allocates in destructors, and a failure there ends the process.
    if (rounded > kGrammarArenaLargestBlock) {
        try {
            return fallback_->allocate(size);
        } catch (const xercesc::OutOfMemoryException&) {
            GiveUp();
        }
    }
    if (regions_.empty() || regions_.back().Size() - at_ < rounded) {
        try {
            regions_.emplace_back(kGrammarArenaRegionBytes);
        } catch (const std::bad_alloc&) {
            GiveUp();
        }
        at_ = 0;
    }
    void* block = regions_.back().Data() + at_;
    at_ += rounded;
    used_ += rounded;
    return block;
}

bool GrammarArena::Holds(const void* block) const
{
    const char* at = static_cast<const char*>(block);
    for (const os::MemoryRegion& region : regions_)
        if (at >= region.Data() && at < region.Data() + region.Size()) return true;
    return false;
}

void GrammarArena::deallocate(void* block)
{
    if (!block || Holds(block)) return;
    fallback_->deallocate(block);
}

}  // namespace QIFValidation
