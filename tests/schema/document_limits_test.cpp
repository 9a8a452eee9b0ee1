// Crafted documents that would cost minutes or gigabytes stop the schema
// stage early with a fatal error, and keep the rule-check tool away; real
// documents just inside each limit are read to their end.
#include <string>

#include <gtest/gtest.h>

#include "schema/document_limits.h"
#include "schema_fixture.h"
#include "test_support.h"

using schematest::RunSchemaStage;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

constexpr char kHead[] = "<?xml version=\"1.0\"?>\n";
constexpr char kRootOpen[] = "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\"";

std::string Nested(std::size_t levels)
{
    std::string text = std::string(kHead) + kRootOpen + ">";
    for (std::size_t i = 1; i < levels; ++i) text += "<a>";
    for (std::size_t i = 1; i < levels; ++i) text += "</a>";
    return text + "</QIFDocument>\n";
}

std::string WithAttributes(std::size_t count)
{
    // The namespace declaration counts as one of them.
    std::string text = std::string(kHead) + kRootOpen;
    for (std::size_t i = 1; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text + "/>\n";
}

// A root without its required attributes (2 errors) holding `count`
// undeclared elements (one error each) and ending early (one more).
std::string InvalidChildren(std::size_t count)
{
    std::string text = std::string(kHead) + kRootOpen + ">";
    for (std::size_t i = 0; i < count; ++i) text += "<x/>";
    return text + "</QIFDocument>\n";
}

// One entity of `entityBytes` characters referenced `references` times.
std::string RepeatedEntity(std::size_t entityBytes, std::size_t references, bool inAttribute)
{
    std::string text = std::string(kHead) + "<!DOCTYPE QIFDocument [<!ENTITY big \"" +
                       std::string(entityBytes, 'x') + "\">]>\n" + kRootOpen;
    std::string refs;
    for (std::size_t i = 0; i < references; ++i) refs += "&big;";
    if (inAttribute) return text + " a=\"" + refs + "\"/>\n";
    return text + ">" + refs + "</QIFDocument>\n";
}

// Nested entities expanded by an attribute declaration's default value,
// which the XML library expands without counting.
std::string AttlistLaughs()
{
    std::string doctype = testsupport::BillionLaughsDoctype("QIFDocument");
    doctype.insert(doctype.rfind("]>"), "<!ATTLIST QIFDocument x CDATA \"&a9;\">\n");
    return std::string(kHead) + doctype + kRootOpen + "/>\n";
}

// Entities declared in the opposite order of their use: the size of the
// first is known only once the last is declared.
std::string LaughsDeclaredBackwards()
{
    std::string doctype = "<!DOCTYPE QIFDocument [\n";
    for (int level = 9; level >= 1; --level) {
        doctype += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) doctype += "&a" + std::to_string(level - 1) + ";";
        doctype += "\">\n";
    }
    doctype += "<!ENTITY a0 \"lol\">\n]>\n";
    return std::string(kHead) + doctype + kRootOpen + ">&a9;</QIFDocument>\n";
}

struct LimitCase {
    const char* name;
    std::string (*document)();
    const char* fatalMessage;  // nullptr: the document is read to its end
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class DocumentLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DocumentLimits, StopAtTheLimitAndNotBefore)
{
    TempDir dir;
    WriteFile(dir / "doc.qif", GetParam().document());
    const auto result = RunSchemaStage(dir / "doc.qif", testsupport::SchemaDir());
    if (!GetParam().fatalMessage) {
        EXPECT_TRUE(result.fatalErrors.empty()) << result.Describe();
        EXPECT_TRUE(result.ruleCheckRefusal.empty()) << result.ruleCheckRefusal;
        return;
    }
    ASSERT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
    EXPECT_NE(result.fatalErrors[0].message.find(GetParam().fatalMessage), std::string::npos) << result.Describe();
    EXPECT_GT(result.fatalErrors[0].line, 0u);
    EXPECT_NE(result.ruleCheckRefusal.find("could not read the document to its end"), std::string::npos);
}

using QIFValidation::kMaxAttributesPerElement;
using QIFValidation::kMaxElementDepth;

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentLimits,
    ::testing::Values(
        LimitCase{"DepthAtLimit", [] { return Nested(kMaxElementDepth); }, nullptr},
        LimitCase{"DepthPastLimit", [] { return Nested(kMaxElementDepth + 1); }, "levels deep"},
        // 200,000 levels took more than a minute before the limit.
        LimitCase{"VeryDeep", [] { return Nested(200000); }, "levels deep"},
        LimitCase{"AttributesAtLimit", [] { return WithAttributes(kMaxAttributesPerElement); }, nullptr},
        LimitCase{"AttributesPastLimit", [] { return WithAttributes(kMaxAttributesPerElement + 1); },
                  "attributes"},
        // A million attributes took 51 s and 2 GB before the limit.
        LimitCase{"ManyAttributes", [] { return WithAttributes(1000000); }, "attributes"},
        LimitCase{"ManyNamespaceDeclarations",
                  [] {
                      std::string text = std::string(kHead) + kRootOpen;
                      for (int i = 0; i < 200000; ++i) text += " xmlns:p" + std::to_string(i) + "=\"u\"";
                      return text + "/>\n";
                  },
                  "attributes"},
        LimitCase{"DiagnosticsAtLimit", [] { return InvalidChildren(QIFValidation::kMaxDiagnostics - 3); },
                  nullptr},
        LimitCase{"DiagnosticsPastLimit", [] { return InvalidChildren(QIFValidation::kMaxDiagnostics - 2); },
                  "more than 10000 warnings and errors"},
        // A megabyte entity used 10,000 times: 10 GB of text from a 1 MB file.
        LimitCase{"QuadraticBlowupInContent", [] { return RepeatedEntity(1 << 20, 10000, false); },
                  "The entity 'big'"},
        LimitCase{"QuadraticBlowupInAttribute", [] { return RepeatedEntity(1 << 20, 10000, true); },
                  "The entity 'big'"},
        LimitCase{"AttlistDefaultLaughs", AttlistLaughs, "The entity 'a"},
        LimitCase{"LaughsDeclaredBackwards", LaughsDeclaredBackwards, "The entity 'a"},
        // Small entities used a few times are fine.
        LimitCase{"SmallEntityUsedOften", [] { return RepeatedEntity(40, 1000, false); }, nullptr},
        LimitCase{"SmallEntityInAttribute", [] { return RepeatedEntity(40, 100, true); }, nullptr}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The judgement scales with the file: the same entity is refused in a file
// that could hold enough references to it, and accepted in a small one.
TEST(DocumentLimits, EntityBudgetScalesWithTheFile)
{
    TempDir dir;
    // 20,000 characters: a 20 KB file could hold 4,000 references to it
    // (80 million characters), far past the budget of about 17 million.
    WriteFile(dir / "big.qif", RepeatedEntity(20000, 1, false));
    auto result = RunSchemaStage(dir / "big.qif", testsupport::SchemaDir());
    ASSERT_EQ(result.fatalErrors.size(), 1u) << result.Describe();
    EXPECT_NE(result.fatalErrors[0].message.find("The entity 'big' expands to 20000 characters"),
              std::string::npos)
        << result.Describe();

    // 4,000 characters: at most 801 references, 3.2 million characters.
    WriteFile(dir / "ok.qif", RepeatedEntity(4000, 1, false));
    result = RunSchemaStage(dir / "ok.qif", testsupport::SchemaDir());
    EXPECT_TRUE(result.fatalErrors.empty()) << result.Describe();
}

}  // namespace
