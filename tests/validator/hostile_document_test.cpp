// A document that names other files gets neither stage to read them, and
// still a report that says what happened.
#include <ostream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "validator_fixture.h"

using QIFValidation::QIFValidator;
using testsupport::StdoutCapture;
using validatortest::ReadReport;
using validatortest::RunFolder;

namespace {

const char* kPlan = "Plans/simplePlan.QIF";

std::string PlanWithDoctype(const std::string& doctype, const std::string& qpidPrefix = "")
{
    std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan);
    text.insert(text.find("<QIFDocument"), doctype + "\n");
    text.replace(text.find("<QPId>bb3b"), 10, "<QPId>" + qpidPrefix + "bb3b");
    return text;
}

struct HostileCase {
    const char* name;
    const char* doctype;     // {secret} stands for the file that must stay unread
    const char* qpidPrefix;  // an entity reference in the document's text, or nothing
    bool toolRuns;
};
// ctest lists each case by its name rather than by its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileDocument : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDocument, OtherFilesStayUnread)
{
    const HostileCase& c = GetParam();
    RunFolder run;
    testsupport::WriteFile(run.path("secret.txt"), "TOP-SECRET");
    const std::string document = run.path("doc.qif");
    const std::string doctype = testsupport::ReplaceAll(c.doctype, "{secret}", run.path("secret.txt"));
    testsupport::WriteFile(document, PlanWithDoctype(doctype, c.qpidPrefix));
    const std::string report = run.path("report.xml");

    StdoutCapture out;
    QIFValidator validator(document.c_str(), report.c_str(), run.toolsDir().c_str(), run.qifDir().c_str());
    EXPECT_TRUE(validator.Validate());
    out.Finish();
    EXPECT_EQ(run.ToolRuns(), c.toolRuns ? 1 : 0);
    const std::string text = testsupport::ReadFile(report);
    EXPECT_EQ(text.find("TOP-SECRET"), std::string::npos);
    EXPECT_EQ(text.find("The rule checks were not run") != std::string::npos, !c.toolRuns) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDocument,
    ::testing::Values(
        HostileCase{"UsedExternalEntity", "<!DOCTYPE QIFDocument [<!ENTITY s SYSTEM \"{secret}\">]>", "&s;",
                    false},
        HostileCase{"UnusedExternalEntity", "<!DOCTYPE QIFDocument [<!ENTITY s SYSTEM \"{secret}\">]>", "", false},
        HostileCase{"ExternalDtd", "<!DOCTYPE QIFDocument SYSTEM \"{secret}\">", "", false},
        HostileCase{"ExternalParameterEntity", "<!DOCTYPE QIFDocument [<!ENTITY % p SYSTEM \"{secret}\"> %p;]>",
                    "", false},
        HostileCase{"InternalEntitiesOnly", "<!DOCTYPE QIFDocument [<!ENTITY e \"\">]>", "&e;", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The plan after `declaration`, with an entity for the file `target` that a
// reference's target id takes its text from: a missing-reference finding
// would quote it.
std::string PlanQuotingEntity(const std::string& declaration, const std::string& target)
{
    const std::string plan = testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan);
    std::string text = declaration + "<!DOCTYPE QIFDocument [<!ENTITY s SYSTEM \"" + target + "\">]>\n" +
                       plan.substr(plan.find("<QIFDocument"));
    text.replace(text.find("<DatumDefinitionId>42<"), 22, "<DatumDefinitionId>&s;<");
    return text;
}

// Validates doc.qif of `dir` into its report.xml with the real tool and the
// assembled resources; the report's text.
std::string ReportWithTheRealTool(const testsupport::TempDir& dir)
{
    StdoutCapture out;
    QIFValidator validator((dir / "doc.qif").c_str(), (dir / "report.xml").c_str(),
                           testsupport::RealToolsDir().c_str(), testsupport::ResourcesDir().c_str());
    EXPECT_TRUE(validator.Validate());
    out.Finish();
    return testsupport::ReadFile(dir / "report.xml");
}

// With the project's stylesheet and the real xsltproc, which would
// substitute the entity into the findings it prints.
// Each case declares an entity that the real xsltproc would substitute into
// the findings it prints; the encodings are ones libxml2 knows and the
// schema stage's parser does not, so that it stops before the DOCTYPE.
TEST(HostileDocumentRealTool, SecretNeverReachesTheReport)
{
    if (!testsupport::RealRuleChecksAvailable()) GTEST_SKIP() << "needs the assembled resources and xsltproc";
    const char* declarations[] = {"", "<?xml version=\"1.0\" encoding=\"ARMSCII-8\"?>\n",
                                  "<?xml version=\"1.0\" encoding=\"KOI8-T\"?>\n",
                                  "<?xml version=\"1.0\" encoding=\"VISCII\"?>\n"};
    for (const char* declaration : declarations) {
        SCOPED_TRACE(declaration);
        testsupport::TempDir dir;
        testsupport::WriteFile(dir / "secret.txt", "4242");
        testsupport::WriteFile(dir / "doc.qif", PlanQuotingEntity(declaration, dir / "secret.txt"));
        const std::string report = ReportWithTheRealTool(dir);
        EXPECT_EQ(report.find("4242"), std::string::npos) << report;
        EXPECT_NE(report.find("The rule checks were not run"), std::string::npos) << report;
        const auto counts = ReadReport(dir / "report.xml");
        EXPECT_TRUE(counts.errors != "0" || counts.fatalErrors != "0");
    }
}

// The schema stage reads XML 1.1, the tool's parser does not (it fails
// with no output, and so no report). A valid model in XML 1.1 gets the
// schema stage's result and the one finding that says why the rule checks
// were not run; the tool is never started.
TEST(HostileDocument, Xml11GetsAReportWithoutTheRuleChecks)
{
    struct Case {
        const char* name;
        bool realTool;
    };
    for (const Case& c : {Case{"stand-in tool", false}, Case{"real xsltproc", true}}) {
        SCOPED_TRACE(c.name);
        if (c.realTool && !testsupport::RealRuleChecksAvailable()) continue;
        RunFolder run;
        const std::string text = testsupport::ReadFile(testsupport::SamplesDir() + "/" + kPlan);
        testsupport::WriteFile(run.path("doc.qif"), "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n" +
                                                        text.substr(text.find("<QIFDocument")));
        const std::string tools = c.realTool ? testsupport::RealToolsDir() : run.toolsDir();
        const std::string qif = c.realTool ? testsupport::ResourcesDir() : run.qifDir();
        StdoutCapture out;
        QIFValidator validator(run.path("doc.qif").c_str(), run.path("report.xml").c_str(), tools.c_str(),
                               qif.c_str());
        EXPECT_TRUE(validator.Validate());
        EXPECT_EQ(out.Finish(), "");
        if (!c.realTool) {
            EXPECT_EQ(run.ToolRuns(), 0);
        }
        const auto counts = ReadReport(run.path("report.xml"));
        EXPECT_EQ(counts.errors, "0");
        EXPECT_EQ(counts.fatalErrors, "0");
        EXPECT_TRUE(counts.hasRuleCheckSection);
        EXPECT_NE(testsupport::ReadFile(run.path("report.xml"))
                      .find("<Report>The rule checks were not run: the document is XML 1.1, which the "
                            "rule-check tool cannot read.</Report>"),
                  std::string::npos)
            << testsupport::ReadFile(run.path("report.xml"));
    }
}

// An entity naming a FIFO would block whoever opens it until a writer comes.
// Windows has no FIFOs in its file system (its named pipes live in a
// namespace of their own that an entity's file URL cannot reach).
TEST(HostileDocumentRealTool, AnEntityNamingAFifoDoesNotHang)
{
    ORVEL_SKIP_ON_WINDOWS("Windows has no FIFOs in the file system");
    if (!testsupport::RealRuleChecksAvailable()) GTEST_SKIP() << "needs the assembled resources and xsltproc";
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    testsupport::WriteFile(dir / "doc.qif",
                           PlanQuotingEntity("<?xml version=\"1.0\" encoding=\"ARMSCII-8\"?>\n", dir / "fifo"));
    EXPECT_NE(ReportWithTheRealTool(dir).find("The rule checks were not run"), std::string::npos);
}

}  // namespace
