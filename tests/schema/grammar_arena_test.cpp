// The arena a grammar image is loaded into: it hands out aligned blocks of
// its own regions until sealed, takes back every block whoever made it,
// and never grows once the loaded set is shared.
#include "schema/grammar_arena.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "schema/grammar_image.h"
#include "test_support.h"

using QIFValidation::ArenaSchemaSetPool;
using QIFValidation::GrammarArena;
using QIFValidation::kGrammarArenaLargestBlock;
using QIFValidation::kGrammarArenaRegionBytes;

namespace {

class GrammarArenaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
};

bool Aligned(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

// Sizes around the alignment, the largest block the arena holds and the
// first one it passes on; each block is written whole, so that overlapping
// blocks or a block past its region's end show under the sanitizers.
TEST_F(GrammarArenaTest, HandsOutWhatItShouldHoldAndPassesOnTheRest)
{
    struct Case {
        std::size_t size;
        bool held;
    };
    const Case cases[] = {
        {0, true},
        {1, true},
        {15, true},
        {16, true},
        {17, true},
        {4096, true},
        {kGrammarArenaLargestBlock, true},
        {kGrammarArenaLargestBlock + 1, false},
        {kGrammarArenaRegionBytes, false},
    };
    GrammarArena arena;
    std::vector<void*> blocks;
    for (const Case& c : cases) {
        void* block = arena.allocate(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(Aligned(block)) << c.size;
        EXPECT_EQ(arena.Holds(block), c.held) << c.size;
        std::memset(block, 0x5a, c.size);
        blocks.push_back(block);
    }
    for (void* block : blocks) arena.deallocate(block);
    arena.deallocate(nullptr);
}

// More than one region's worth of blocks: the arena opens another region
// rather than writing past the first.
TEST_F(GrammarArenaTest, OpensAnotherRegionWhenOneIsFull)
{
    GrammarArena arena;
    const std::size_t size = kGrammarArenaLargestBlock;
    const std::size_t count = kGrammarArenaRegionBytes / size + 1;
    char* previous = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        char* block = static_cast<char*>(arena.allocate(size));
        ASSERT_TRUE(arena.Holds(block));
        ASSERT_TRUE(arena.Holds(block + size - 1));
        if (previous) {
            EXPECT_TRUE(block >= previous + size || block + size <= previous);
        }
        std::memset(block, 0x5a, size);
        previous = block;
    }
    EXPECT_EQ(arena.Regions(), 2u);
    EXPECT_EQ(arena.BytesUsed(), count * size);
}

// Sealed, it takes nothing more from its regions: what a parse may ask for
// comes from the XML library's own manager and is given back to it.
TEST_F(GrammarArenaTest, TakesNothingFromItsRegionsOnceSealed)
{
    GrammarArena arena;
    void* before = arena.allocate(64);
    arena.Seal();
    const std::size_t used = arena.BytesUsed();
    void* after = arena.allocate(64);
    EXPECT_TRUE(arena.Holds(before));
    EXPECT_FALSE(arena.Holds(after));
    EXPECT_EQ(arena.BytesUsed(), used);
    arena.deallocate(after);
    arena.deallocate(before);
}

// The set loaded from the build's image lives in its pool's arena, sealed
// before it is handed out.
TEST_F(GrammarArenaTest, HoldsTheLoadedImageAndIsSealedWhenItIsHandedOut)
{
    if (!testsupport::PathExists(QIFValidation::GrammarImagePath(testsupport::ResourcesDir())))
        GTEST_SKIP() << "this build makes no grammar image (ORVEL_GRAMMAR_IMAGE=OFF, or a cross build)";
    const auto loaded = QIFValidation::LoadGrammarImage(testsupport::ResourcesDir());
    ASSERT_EQ(loaded.status, QIFValidation::GrammarImageStatus::Loaded);
    auto* pool = dynamic_cast<ArenaSchemaSetPool*>(loaded.pool.get());
    ASSERT_NE(pool, nullptr);
    GrammarArena& arena = pool->Arena();
    EXPECT_GT(arena.BytesUsed(), 1u << 20);
    const std::size_t used = arena.BytesUsed();
    void* block = pool->getMemoryManager()->allocate(64);
    EXPECT_FALSE(arena.Holds(block));
    pool->getMemoryManager()->deallocate(block);
    EXPECT_EQ(arena.BytesUsed(), used);
}

}  // namespace
