// The expanded size of declared entities, whatever order they come in.
#include "schema/entity_sizes.h"

#include <gtest/gtest.h>

using QIFValidation::EntitySizes;

TEST(EntitySizes, CountsNestedReferencesByWhatTheyExpandTo)
{
    EntitySizes sizes;
    sizes.Declare(u"a", u"lol");
    // Three references of 3 characters and the literal dash make 10. The next entity adds two
    // brackets to twice that, 22, so sizes build on expanded sizes and not on the length of the
    // declared text.
    sizes.Declare(u"b", u"&a;&a;-&a;");
    sizes.Declare(u"c", u"[&b;&b;]");
    EXPECT_EQ(sizes.ExpandedSize(u"a"), 3u);
    EXPECT_EQ(sizes.ExpandedSize(u"b"), 10u);
    EXPECT_EQ(sizes.ExpandedSize(u"c"), 22u);
    EXPECT_EQ(sizes.ExpandedSize(u"never"), 0u);
}

TEST(EntitySizes, ALaterDeclarationGrowsTheEntitiesThatAwaitedIt)
{
    EntitySizes sizes;
    sizes.Declare(u"outer", u"&inner;&inner;");
    EXPECT_EQ(sizes.ExpandedSize(u"outer"), 14u);  // "&inner;" counted as its own text
    sizes.Declare(u"inner", std::u16string(100, u'x'));
    EXPECT_EQ(sizes.ExpandedSize(u"outer"), 200u);
    // Declaring inner must also report outer as changed, because its size moved from 14 to 200
    // without a new declaration of its own.
    EXPECT_EQ(sizes.Changed().count(u"outer"), 1u);
}

TEST(EntitySizes, CyclesAndHugeSizesAreUnbounded)
{
    EntitySizes sizes;
    sizes.Declare(u"x", u"&y;");
    // This closes the cycle: x needs y, which needs x, so no finite size exists.
    sizes.Declare(u"y", u"&x;");
    EXPECT_EQ(sizes.ExpandedSize(u"x"), EntitySizes::kUnbounded);

    EntitySizes laughs;
    laughs.Declare(u"l0", u"lol");
    // Every level is ten times the one before, so l39 would be 3 * 10^39 characters, more than a
    // 64-bit integer can hold. The result has to be kUnbounded and not a wrapped, small number.
    for (int level = 1; level < 40; ++level) {
        std::u16string value;
        const std::string previous = "l" + std::to_string(level - 1);
        for (int k = 0; k < 10; ++k) value += u"&" + std::u16string(previous.begin(), previous.end()) + u";";
        const std::string name = "l" + std::to_string(level);
        laughs.Declare(std::u16string(name.begin(), name.end()), value);
    }
    EXPECT_EQ(laughs.ExpandedSize(u"l39"), EntitySizes::kUnbounded);
}

TEST(EntitySizes, ParameterEntitiesAndCharacterReferencesAreTheirOwn)
{
    EntitySizes sizes;
    sizes.Declare(u"%p", u"abc");
    sizes.Declare(u"g", u"%p;&#60;&amp;");
    // "%p;" names the parameter entity; "&#60;" and "&amp;" stay as text.
    EXPECT_EQ(sizes.ExpandedSize(u"g"), 3u + 5u + 5u);
    // Had this nine-character value replaced the first, the size would be 9.
    sizes.Declare(u"g", u"replaced?");
    EXPECT_EQ(sizes.ExpandedSize(u"g"), 13u);  // the first declaration holds
}
