// The identity-constraint engine's key sequences: when two values are the
// same key, and that a table finds every key it holds however large.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/validators/datatype/DatatypeValidatorFactory.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "schema/identity_values.h"

using namespace xercesc;
using QIFValidation::FieldValue;
using QIFValidation::KeySequence;
using QIFValidation::KeySequenceTable;
using QIFValidation::MakeKeySequence;

namespace {

class KeySequences : public ::testing::Test {
protected:
    static void SetUpTestSuite() { XMLPlatformUtils::Initialize(); }
    // The library's built-in types (the schema's own types derive from them).
    static DatatypeValidator* Type(const XMLCh* name)
    {
        return DatatypeValidatorFactory::getBuiltInRegistry()->get(name);
    }
    static KeySequence One(DatatypeValidator* type, const std::u16string& value)
    {
        FieldValue field;
        field.type = type;
        field.hasValue = true;
        field.value = value;
        return MakeKeySequence({field});
    }
    static bool Same(const KeySequence& a, const KeySequence& b)
    {
        KeySequenceTable table;
        table.Put(b);
        return table.Contains(a);
    }
    static std::u16string Digits(const std::string& digits)
    {
        return std::u16string(digits.begin(), digits.end());
    }
};

TEST_F(KeySequences, CompareAsTheirTypesDefineEquality)
{
    DatatypeValidator* unsignedInt = Type(SchemaSymbols::fgDT_UINT);
    DatatypeValidator* integer = Type(SchemaSymbols::fgDT_INTEGER);
    DatatypeValidator* text = Type(SchemaSymbols::fgDT_STRING);
    ASSERT_TRUE(unsignedInt && integer && text);
    struct Case {
        const char* what;
        KeySequence a, b;
        bool same;
    } cases[] = {
        {"leading zeros of an integer", One(unsignedInt, u"01"), One(unsignedInt, u"1"), true},
        {"an integer type and its base", One(unsignedInt, u"7"), One(integer, u"007"), true},
        {"different integers", One(unsignedInt, u"12"), One(unsignedInt, u"21"), false},
        {"leading zeros of a string", One(text, u"01"), One(text, u"1"), false},
        {"types without a common base", One(text, u"1"), One(unsignedInt, u"1"), false},
        {"no type: the text decides", One(nullptr, u"a b"), One(text, u"a b"), true},
        {"no type, other text", One(nullptr, u"01"), One(text, u"1"), false},
        {"empty values of one type", One(text, u""), One(text, u""), true},
        {"empty values of two types", One(text, u""), One(integer, u""), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Same(c.a, c.b), c.same) << c.what;
}

TEST_F(KeySequences, ATableFindsEveryKeyItHoldsAsItGrows)
{
    DatatypeValidator* unsignedInt = Type(SchemaSymbols::fgDT_UINT);
    KeySequenceTable table;
    const int count = 5000;  // many times the first bucket count
    for (int i = 0; i < count; ++i) {
        const std::string digits = std::to_string(i);
        table.Put(One(unsignedInt, std::u16string(digits.begin(), digits.end())));
    }
    for (int i = 0; i < count; ++i) {
        const std::string digits = "000" + std::to_string(i);
        EXPECT_TRUE(table.Contains(One(unsignedInt, std::u16string(digits.begin(), digits.end())))) << i;
    }
    EXPECT_FALSE(table.Contains(One(unsignedInt, u"5000")));
    int entries = 0;
    table.ForEach([&](const KeySequenceTable::Entry&) { ++entries; });
    EXPECT_EQ(entries, count);
    // An equal key replaces the one there: the count stays.
    table.Put(One(unsignedInt, u"00042"));
    entries = 0;
    table.ForEach([&](const KeySequenceTable::Entry&) { ++entries; });
    EXPECT_EQ(entries, count);
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_FALSE(table.Contains(One(unsignedInt, u"1")));
}

// Plain integers are kept as numbers; everything else whole. Both forms
// must give the same answers, whichever side of a lookup each is on.
TEST_F(KeySequences, PlainIntegersAreKeptAsNumbersAndCompareAsTheirText)
{
    DatatypeValidator* unsignedInt = Type(SchemaSymbols::fgDT_UINT);
    DatatypeValidator* integer = Type(SchemaSymbols::fgDT_INTEGER);
    DatatypeValidator* text = Type(SchemaSymbols::fgDT_STRING);
    ASSERT_TRUE(unsignedInt && integer && text);
    FieldValue first, second;
    first.type = second.type = unsignedInt;
    first.hasValue = second.hasValue = true;
    first.value = u"12";
    second.value = u"34";
    struct Case {
        const char* what;
        KeySequence sequence;
        bool compact;
        // A sequence of the other form that must be found by it, and one
        // that must not.
        KeySequence equal, other;
    } cases[] = {
        {"a plain id", One(unsignedInt, u"1234"), true, One(integer, u"+01234"), One(unsignedInt, u"1235")},
        {"zero", One(unsignedInt, u"0"), true, One(unsignedInt, u"00"), One(unsignedInt, u"1")},
        {"the largest 32-bit number", One(unsignedInt, u"4294967295"), true, One(integer, u"04294967295"),
         One(integer, u"4294967296")},
        {"past 32 bits", One(integer, u"4294967296"), false, One(integer, u"4294967296"),
         One(integer, u"4294967295")},
        {"leading zeros", One(unsignedInt, u"012"), false, One(unsignedInt, u"12"), One(unsignedInt, u"120")},
        {"a sign", One(integer, u"-5"), false, One(integer, u"-05"), One(integer, u"5")},
        {"blanks", One(unsignedInt, u" 5"), false, One(unsignedInt, u"5"), One(unsignedInt, u"6")},
        {"digits as a string", One(text, u"123"), false, One(text, u"123"), One(unsignedInt, u"123")},
        {"no type", One(nullptr, u"123"), false, One(text, u"123"), One(unsignedInt, u"123")},
        {"no value", MakeKeySequence({FieldValue()}), false, MakeKeySequence({FieldValue()}),
         One(unsignedInt, u"1")},
        {"two fields", MakeKeySequence({first, second}), false, MakeKeySequence({first, second}),
         MakeKeySequence({second, first})},
    };
    for (const Case& c : cases) {
        KeySequenceTable table;
        table.Put(c.sequence);
        EXPECT_EQ(table.CompactCount(), c.compact ? 1u : 0u) << c.what;
        EXPECT_TRUE(table.Contains(c.sequence)) << c.what;
        EXPECT_TRUE(table.Contains(c.equal)) << c.what;
        EXPECT_FALSE(table.Contains(c.other)) << c.what;
        // The other way round: the whole form in the table, the compact
        // one looked up.
        KeySequenceTable reverse;
        reverse.Put(c.equal);
        EXPECT_TRUE(reverse.Contains(c.sequence)) << c.what;
        // An entry of one table looked up in, and copied to, another.
        KeySequenceTable copy;
        table.ForEach([&](const KeySequenceTable::Entry& entry) {
            EXPECT_TRUE(reverse.Contains(entry)) << c.what;
            copy.Put(entry);
        });
        EXPECT_TRUE(copy.Contains(c.equal)) << c.what;
        EXPECT_FALSE(copy.Contains(c.other)) << c.what;
        EXPECT_EQ(copy.CompactCount(), table.CompactCount()) << c.what;
        // An equal sequence of the other form replaces the entry.
        table.Put(c.equal);
        EXPECT_EQ(table.Size(), 1u) << c.what;
        EXPECT_TRUE(table.Contains(c.sequence)) << c.what;
        EXPECT_FALSE(table.Contains(c.other)) << c.what;
    }
}

// A plain integer is hashed without the library's canonical form; the hash
// must be the one the library gives the same number written otherwise
// (which goes through that form), or a table would look in another bucket.
TEST_F(KeySequences, PlainIntegersHashAsTheLibrarysCanonicalForm)
{
    const XMLCh* types[] = {SchemaSymbols::fgDT_DECIMAL, SchemaSymbols::fgDT_INTEGER, SchemaSymbols::fgDT_UINT,
                            SchemaSymbols::fgDT_NONNEGATIVEINTEGER, SchemaSymbols::fgDT_LONG};
    const char16_t* numbers[] = {u"0", u"1", u"9", u"10", u"99", u"100", u"65535", u"2147483647", u"4294967295"};
    for (const XMLCh* name : types) {
        DatatypeValidator* type = Type(name);
        ASSERT_NE(type, nullptr);
        for (const char16_t* number : numbers) {
            const std::u16string plain = number;
            const KeySequence fast = One(type, plain);
            const KeySequence signedForm = One(type, u"+" + plain);
            const KeySequence decimalForm = One(type, plain + u".0");
            EXPECT_EQ(fast.hashes, signedForm.hashes) << std::string(plain.begin(), plain.end());
            if (name == SchemaSymbols::fgDT_DECIMAL) {
                EXPECT_EQ(fast.hashes, decimalForm.hashes) << std::string(plain.begin(), plain.end());
            }
            KeySequenceTable table;
            table.Put(signedForm);
            EXPECT_TRUE(table.Contains(fast)) << std::string(plain.begin(), plain.end());
        }
    }
}

// A table keeps up to 255 types of compact entries; past them an entry is
// kept whole, and entries of related types still find each other.
TEST_F(KeySequences, ManyTypesOfPlainIntegers)
{
    DatatypeValidator* unsignedInt = Type(SchemaSymbols::fgDT_UINT);
    // The factory keeps the names it is given, not copies.
    std::vector<std::u16string> names;
    for (int i = 0; i < 300; ++i) names.push_back(u"t" + Digits(std::to_string(i)));
    DatatypeValidatorFactory factory;
    std::vector<DatatypeValidator*> types;
    for (const std::u16string& name : names) {
        types.push_back(factory.createDatatypeValidator(name.c_str(), unsignedInt, nullptr, nullptr, false));
        ASSERT_TRUE(types.back());
    }
    KeySequenceTable table;
    for (int i = 0; i < 300; ++i) table.Put(One(types[static_cast<std::size_t>(i)], Digits(std::to_string(i))));
    EXPECT_EQ(table.Size(), 300u);
    EXPECT_EQ(table.CompactCount(), 255u);
    for (int i = 0; i < 300; ++i) {
        const std::u16string digits = Digits(std::to_string(i));
        EXPECT_TRUE(table.Contains(One(types[static_cast<std::size_t>(299 - i)], digits))) << i;
        EXPECT_TRUE(table.Contains(One(unsignedInt, digits))) << i;
    }
    EXPECT_FALSE(table.Contains(One(types[0], u"300")));
    // A compact entry of a type the table has no room for is kept whole.
    KeySequenceTable other;
    other.Put(One(types[299], u"1000"));
    other.ForEach([&](const KeySequenceTable::Entry& entry) { table.Put(entry); });
    EXPECT_EQ(table.Size(), 301u);
    EXPECT_EQ(table.CompactCount(), 255u);
    EXPECT_TRUE(table.Contains(One(types[0], u"01000")));
}

}  // namespace
