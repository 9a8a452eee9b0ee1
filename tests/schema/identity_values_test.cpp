// The identity-constraint engine's key sequences: when two values are the
// same key, and that a table finds every key it holds however large.
#include <string>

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

}  // namespace
