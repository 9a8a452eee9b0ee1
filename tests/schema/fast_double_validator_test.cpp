// The fast double type against the XML library's own: the same verdict and
// the same message on every edge of the lexical form, and the same
// diagnostics on documents whose lists of doubles are broken.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/validators/datatype/DatatypeValidatorFactory.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "os/utf8.h"
#include "schema/fast_double_validator.h"
#include "schema/xerces_platform.h"
#include "schema_fixture.h"
#include "test_support.h"

using namespace xercesc;
using QIFValidation::FastDoubleValidator;
using QIFValidation::LibraryDoubleValidator;
using QIFValidation::PlainDoubleLexicalForm;

namespace {

// "accepted", or the message the validator threw.
std::string Verdict(DatatypeValidator& type, const std::u16string& value)
{
    try {
        type.validate(value.c_str(), nullptr, XMLPlatformUtils::fgMemoryManager);
        return "accepted";
    } catch (const XMLException& e) {
        return QIFValidation::os::Utf16ToUtf8(e.getMessage());
    }
}

struct LexicalCase {
    const char16_t* value;
    bool plainForm;  // taken by the fast path (and so must be accepted)
};

const std::vector<LexicalCase> kLexicalCases = {
    {u"0", true},
    {u"1", true},
    {u"-1", true},
    {u"+1", true},
    {u"-0", true},
    {u"+0", true},
    {u"-0.0", true},
    {u"00012", true},
    {u".5", true},
    {u"5.", true},
    {u"-.5e-3", true},
    {u"1e5", true},
    {u"1E5", true},
    {u"1e+5", true},
    {u"1e-5", true},
    {u"1.5E-05", true},
    // 17 significant digits, the limits of the type, subnormal and past
    // the limits (the library accepts those as zero or infinity).
    {u"0.12345678901234567", true},
    {u"12345678901234567", true},
    {u"1.7976931348623157e308", true},
    {u"1.7976931348623159e308", true},
    {u"2.2250738585072014e-308", true},
    {u"4.9e-324", true},
    {u"1e-400", true},
    {u"1e309", true},
    {u"-1e309", true},
    {u"1e99999", true},
    {u"0e99999", true},
    {u"INF", true},
    {u"-INF", true},
    {u"NaN", true},
    // Left to the library: rejected there, or accepted by rules of its
    // own (surrounding blanks).
    {u"", false},
    {u" 1", false},
    {u"1 ", false},
    {u"\t1", false},
    {u".", false},
    {u"-", false},
    {u"+", false},
    {u"e5", false},
    {u".e5", false},
    {u"1e", false},
    {u"1e+", false},
    {u"1e-", false},
    {u"1..2", false},
    {u"1.5e3.2", false},
    {u"--1", false},
    {u"+-1", false},
    {u"1e5e5", false},
    {u"+INF", false},
    {u"-NaN", false},
    {u"+NaN", false},
    {u"INFINITY", false},
    {u"INFx", false},
    {u"IN", false},
    {u"NaNa", false},
    {u"inf", false},
    {u"nan", false},
    {u"Infinity", false},
    {u"0x10", false},
    {u"1d5", false},
    {u"1f", false},
    {u"1,5", false},
    {u"\u0661", false},
    {u"\uFF11", false},
    {u"1\u00A0", false},
    {u"1e\uFF15", false},
};

class FastDoubles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QIFValidation::StartXerces(); }
};

TEST_F(FastDoubles, GiveTheLibrarysVerdictAndMessageOnEveryEdge)
{
    DatatypeValidator* library = LibraryDoubleValidator();
    ASSERT_NE(library, nullptr);
    FastDoubleValidator fast(XMLPlatformUtils::fgMemoryManager);
    for (const LexicalCase& c : kLexicalCases) {
        const std::u16string value = c.value;
        const std::string shown = QIFValidation::os::Utf16ToUtf8(value);
        EXPECT_EQ(PlainDoubleLexicalForm(value.c_str()), c.plainForm) << "[" << shown << "]";
        const std::string expected = Verdict(*library, value);
        EXPECT_EQ(Verdict(fast, value), expected) << "[" << shown << "]";
        if (c.plainForm) {
            EXPECT_EQ(expected, "accepted") << "[" << shown << "]";
        }
    }
}

TEST_F(FastDoubles, StandInForTheBuiltInTypeWhereTheLibraryStartsThem)
{
    DatatypeValidator* registered =
        DatatypeValidatorFactory::getBuiltInRegistry()->get(SchemaSymbols::fgDT_DOUBLE);
    ASSERT_NE(registered, nullptr);
    // Where another part of the process started the library first (a
    // shard of several test suites), the built-in type stays the library's.
    if (registered == LibraryDoubleValidator()) GTEST_SKIP() << "the XML library was started before this library";
    EXPECT_NE(dynamic_cast<FastDoubleValidator*>(registered), nullptr);
    EXPECT_EQ(registered->getType(), DatatypeValidator::Double);
    EXPECT_STREQ(QIFValidation::os::Utf16ToUtf8(registered->getTypeLocalName()).c_str(), "double");
    EXPECT_STREQ(QIFValidation::os::Utf16ToUtf8(registered->getTypeUri()).c_str(),
                 QIFValidation::os::Utf16ToUtf8(LibraryDoubleValidator()->getTypeUri()).c_str());
}

// Sets the fast path for the runs made while it lives.
class FastDoublesSwitch {
public:
    explicit FastDoublesSwitch(bool on) { QIFValidation::UseFastDoubles(on); }
    ~FastDoublesSwitch() { QIFValidation::UseFastDoubles(true); }
};

schematest::SchemaResult RunWithFastDoubles(const std::string& document, bool fast)
{
    FastDoublesSwitch doubles(fast);
    return schematest::RunSchemaStage(document, testsupport::SchemaDir());
}

TEST_F(FastDoubles, LeaveTheDiagnosticsOfBrokenListsAsTheLibraryGivesThem)
{
    constexpr const char* kPlan = "Plans/simplePlan.QIF";
    const std::string location = "<Location>2460.7099609375 770.604614257813 944.993591308594</Location>";
    struct Case {
        const char* name;
        std::string to;
    };
    const std::vector<Case> cases = {
        {"a letter", "<Location>2460.7 x 944.9</Location>"},
        {"lower-case infinity", "<Location>inf 770.6 -INF</Location>"},
        {"a signed infinity", "<Location>+INF 770.6 NaN</Location>"},
        {"a bare exponent", "<Location>1e 770.6 944.9</Location>"},
        {"a hexadecimal value", "<Location>0x10 770.6 944.9</Location>"},
        {"a comma", "<Location>2460,7 770.6 944.9</Location>"},
        {"one value too many", "<Location>1 2 3 4</Location>"},
        {"one value too few", "<Location>1 2</Location>"},
        {"an empty list", "<Location></Location>"},
        {"every edge of the form at once", "<Location>-0 +.5e-3 1e99999</Location>"},
        {"blanks of every kind", "<Location>\t1\r\n 2\n3  </Location>"},
    };
    for (const Case& c : cases) {
        const testsupport::TempDir dir;
        const std::string document = dir.path() + "/broken.qif";
        testsupport::WriteFile(document, schematest::EditedSample(kPlan, location, c.to));
        const schematest::SchemaResult library = RunWithFastDoubles(document, false);
        const schematest::SchemaResult fast = RunWithFastDoubles(document, true);
        EXPECT_EQ(fast.Describe(), library.Describe()) << c.name;
        EXPECT_EQ(fast.sectionXml, library.sectionXml) << c.name;
    }
}

}  // namespace
