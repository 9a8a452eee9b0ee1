// The memory a grammar image is loaded into.
//
// Loading the image makes some 300,000 small blocks that live exactly as
// long as the loaded set. Taking them from the heap one by one cost most
// of the load: the allocator's own work, a page fault for every fresh page
// and, at the end, freeing each block again. The arena hands them out of a
// few large regions committed at once (os/memory_region.h) and frees
// nothing until the set goes.
//
// Once sealed (after the load, before the set is shared), it hands out no
// more of its regions: whatever a parse may still ask of the set's memory
// comes from the library's own manager and goes back to it, so a host that
// keeps a set for years validating documents on many threads never grows
// the arena and never races on it. Blocks of other managers given back to
// it are passed to the library's manager.
#ifndef ORVEL_SCHEMA_GRAMMAR_ARENA_H
#define ORVEL_SCHEMA_GRAMMAR_ARENA_H

#include <cstddef>
#include <vector>

#include <xercesc/framework/MemoryManager.hpp>

#include "os/memory_region.h"
#include "schema/schema_compiler.h"

namespace QIFValidation {

// Each region's size: the QIF set fills about a dozen.
inline constexpr std::size_t kGrammarArenaRegionBytes = 4u << 20;
// Blocks larger than this come from the library's manager even before the
// arena is sealed, so that one large block never wastes most of a region.
inline constexpr std::size_t kGrammarArenaLargestBlock = kGrammarArenaRegionBytes / 8;

class GrammarArena : public xercesc::MemoryManager {
public:
    GrammarArena();
    ~GrammarArena() override = default;
    GrammarArena(const GrammarArena&) = delete;
    GrammarArena& operator=(const GrammarArena&) = delete;

    xercesc::MemoryManager* getExceptionMemoryManager() override;
    void* allocate(XMLSize_t size) override;
    void deallocate(void* block) override;

    void Seal() { sealed_ = true; }
    // Unmaps every region: only for a set that is dropped without being
    // torn down, whose objects are never touched again.
    void ReleaseRegions() { regions_.clear(); }
    // The bytes of its regions handed out so far.
    std::size_t BytesUsed() const { return used_; }
    std::size_t Regions() const { return regions_.size(); }
    bool Holds(const void* block) const;

private:
    // Out of memory while the set is loaded: the reserve goes, the arena
    // seals, and the load ends with OutOfMemoryException.
    [[noreturn]] void GiveUp();

    xercesc::MemoryManager* fallback_;
    std::vector<os::MemoryRegion> regions_;
    // Address space held back from the start and given up the first time
    // a region cannot be had: tearing down a set whose load ran out of
    // memory allocates as it frees, and the arena frees nothing.
    os::MemoryRegion reserve_;
    std::size_t at_ = 0;  // next free byte of the last region
    std::size_t used_ = 0;
    bool sealed_ = false;
};

// A schema-set pool whose grammars live in their own arena, destroyed after
// them (the arena is a base constructed before the pool and destroyed after
// it).
struct GrammarArenaMember {
    GrammarArena arena;
};

class ArenaSchemaSetPool : private GrammarArenaMember, public SchemaSetPool {
public:
    ArenaSchemaSetPool() : GrammarArenaMember(), SchemaSetPool(&arena) {}
    GrammarArena& Arena() { return arena; }
};

}  // namespace QIFValidation

#endif
