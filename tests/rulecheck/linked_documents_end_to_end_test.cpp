// Linked QIF documents through the exported class, with the real xsltproc
// and the project's stylesheet: the public samples that link others, and
// small documents made here for what the samples do not show.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QIFValidator.h"
#include "process_state.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::Attribute;
using testsupport::ChildElements;
using testsupport::NodeName;
using testsupport::ScopedEnvironment;
using testsupport::TempDir;
using testsupport::TextContent;
using testsupport::WriteFile;

namespace {

const char kOn[] = "ORVEL_QIF_LINKED_DOCUMENTS";
const char kRoot[] = "ORVEL_QIF_LINKED_ROOT";

struct Finding {
    std::string section;
    std::string check;
    std::string document;  // "-" without the attribute
    std::string depth;
    std::string report;
    std::string node;
};

std::string Exploded(const std::string& name)
{
    return testsupport::SamplesDir() + "/ExternalReferencesAndQPIds/" + name;
}

// Every finding of the report, in order; the parameter findings left out.
std::vector<Finding> Findings(const std::string& input, const std::string& qifDir = testsupport::ResourcesDir())
{
    TempDir out;
    const std::string report = out / "report.xml";
    testsupport::StdoutCapture capture;
    QIFValidation::QIFValidator validator(input.c_str(), report.c_str(), testsupport::RealToolsDir().c_str(),
                                          qifDir.c_str());
    const bool written = validator.Validate();
    const std::string printed = capture.Finish();
    EXPECT_TRUE(written) << printed;
    EXPECT_EQ(printed, "");
    std::vector<Finding> findings;
    testsupport::XmlFile file(report);
    if (!file.ok()) return findings;
    const xercesc::DOMElement* checks = testsupport::Child(file.root(), "XSLTValidation");
    if (!checks) return findings;
    const auto sections = ChildElements(checks);
    EXPECT_EQ(sections.size(), 3u);
    for (const xercesc::DOMElement* section : sections) {
        for (const xercesc::DOMElement* error : ChildElements(section, "Error")) {
            if (Attribute(error, "check") == "P") continue;
            const bool marked = error->hasAttribute(u"document");
            findings.push_back({NodeName(section), Attribute(error, "check"),
                                marked ? Attribute(error, "document") : "-", Attribute(error, "depth"),
                                TextContent(testsupport::Child(error, "Report")),
                                TextContent(testsupport::Child(error, "Node"))});
        }
    }
    return findings;
}

std::vector<Finding> OfCheck(const std::vector<Finding>& findings, const std::string& check)
{
    std::vector<Finding> selected;
    for (const Finding& f : findings)
        if (f.check == check) selected.push_back(f);
    return selected;
}

std::string Qif(const std::string& qpid, const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\" "
           "versionQIF=\"3.0.0\">\n"
           "<QPId>" +
           qpid + "</QPId>\n" + body + "</QIFDocument>\n";
}

std::string Links(const std::vector<std::pair<std::string, std::string>>& qpidAndUri)
{
    std::string body = "<ExternalQIFReferences n=\"" + std::to_string(qpidAndUri.size()) + "\">\n";
    int id = 1;
    for (const auto& [qpid, uri] : qpidAndUri)
        body += "<ExternalQIFDocument id=\"" + std::to_string(id++) + "\"><QPId>" + qpid + "</QPId>" +
                (uri.empty() ? std::string() : "<URI>" + uri + "</URI>") + "</ExternalQIFDocument>\n";
    return body + "</ExternalQIFReferences>\n";
}

// A document with a finding of its own (F2: n says 3, one child).
const char kOwnDefect[] = "<DatumDefinitions n=\"3\"><DatumDefinition id=\"50\"><DatumLabel>A</DatumLabel>"
                          "</DatumDefinition></DatumDefinitions>\n";

// A qif dir whose parameters file sets MaxRecursionLevel (and, with
// `fileSwitch`, CheckLinkedDocuments true).
class QifDir {
public:
    explicit QifDir(const std::string& level, bool fileSwitch = false)
    {
        testsupport::LinkSchemaSet(dir_.path());
        fs::copy(testsupport::SourceDir() + "/resources/QIFCheck", dir_ / "QIFCheck");
        std::string parameters = testsupport::ReadFile(dir_ / "QIFCheck/CheckParameters.xml");
        Replace(parameters, "<Parameter name=\"MaxRecursionLevel\">1</Parameter>",
                "<Parameter name=\"MaxRecursionLevel\">" + level + "</Parameter>");
        if (fileSwitch)
            Replace(parameters, "<Parameter name=\"CheckLinkedDocuments\">false</Parameter>",
                    "<Parameter name=\"CheckLinkedDocuments\">true</Parameter>");
        WriteFile(dir_ / "QIFCheck/CheckParameters.xml", parameters);
    }
    const std::string& path() const { return dir_.path(); }

private:
    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    TempDir dir_;
};

// A line of a stand-in tool's script that prints a clean result.
const char kCleanOutputLine[] =
    "echo '<CheckReport><CheckFormat/><CheckQuality/><CheckSemantic/></CheckReport>'\n";

// Makes tools/bin/xsltproc of `dir` a shell script that runs `body`.
void UseStandInTool(const TempDir& dir, const std::string& body)
{
    fs::create_directories(dir / "tools/bin");
    testsupport::WriteScript(dir / "tools/bin/xsltproc", "#!/bin/sh\n" + body);
}

// Validates `input` into report.xml of `dir` with that stand-in tool and the
// assembled resources: whether the report was written, and what was printed.
bool ValidateWithStandInTool(const TempDir& dir, const std::string& input, std::string& printed)
{
    testsupport::StdoutCapture capture;
    QIFValidation::QIFValidator validator(input.c_str(), (dir / "report.xml").c_str(), (dir / "tools").c_str(),
                                          testsupport::ResourcesDir().c_str());
    const bool written = validator.Validate();
    printed = capture.Finish();
    return written;
}

}  // namespace

class LinkedDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::RealRuleChecksAvailable()) GTEST_SKIP() << "no assembled resources or xsltproc";
    }
};

// By default no other file is read and the reports are those of before.
TEST_F(LinkedDocuments, AreNotOpenedUnlessAskedFor)
{
    TempDir dir;
#if defined(_WIN32)
    // No FIFO on a Windows file system: a missing file stands in for it.
    WriteFile(dir / "linked.QIF", Qif("ql", kOwnDefect));
#else
    // A FIFO with one byte in it: whoever opened and read it would take the
    // byte (a plain open would hang the run instead of passing).
    ASSERT_EQ(::mkfifo((dir / "fifo.QIF").c_str(), 0600), 0);
    const int fifo = ::open((dir / "fifo.QIF").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(::write(fifo, "x", 1), 1);
    WriteFile(dir / "linked.QIF", Qif("ql", kOwnDefect));
#endif
    WriteFile(dir / "main.QIF", Qif("qm", Links({{"ql", "linked.QIF"}, {"qf", "fifo.QIF"}})));
    for (const char* value : {static_cast<const char*>(nullptr), "0", "false", "no"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        const ScopedEnvironment on(kOn, value);
        for (const Finding& f : Findings(dir / "main.QIF")) {
            EXPECT_EQ(f.document, "-") << f.report;
            EXPECT_NE(f.check, "F3");
        }
    }
    {
        // Switched on, the linked document is checked, and the FIFO is
        // refused without being opened.
        const ScopedEnvironment on(kOn, "1");
        const auto findings = Findings(dir / "main.QIF");
        const auto f3 = OfCheck(findings, "F3");
        ASSERT_EQ(f3.size(), 1u);
#if defined(_WIN32)
        EXPECT_EQ(f3[0].report, "External document not found (F3): entry id=2, URI(fifo.QIF) names no file");
#else
        EXPECT_EQ(f3[0].report,
                  "External document not found (F3): entry id=2, URI(fifo.QIF) is not a regular file");
#endif
        const auto f2 = OfCheck(findings, "F2");
        ASSERT_EQ(f2.size(), 1u);
        EXPECT_EQ(f2[0].document, "linked.QIF");
    }
#if !defined(_WIN32)
    char byte = 0;
    EXPECT_EQ(::read(fifo, &byte, 1), 1);
    ::close(fifo);
#endif
}

TEST_F(LinkedDocuments, CheckCarNamesItsMissingDocumentAndTheWrongQPIdOfTheOther)
{
    const ScopedEnvironment on(kOn, "1");
    const auto findings = Findings(testsupport::SamplesDir() + "/SampleXSLTCheckInstanceFiles/check_car.QIF");
    const auto f3 = OfCheck(findings, "F3");
    const auto f4 = OfCheck(findings, "F4");
    ASSERT_EQ(f3.size(), 1u);
    EXPECT_EQ(f3[0].report, "External document not found (F3): entry id=2001, URI(DoesNotExist) names no file");
    EXPECT_EQ(f3[0].node, "/QIFDocument/ExternalQIFReferences/ExternalQIFDocument{2001}");
    ASSERT_EQ(f4.size(), 1u);
    EXPECT_EQ(f4[0].report, "External document QPId mismatch (F4): entry id=2002, URI(check_lesson4_pol.QIF) has "
                            "QPId(0399d590-b2dd-11e8-b568-0800200c9a66), the entry names "
                            "QPId(78652b70-b5be-11e8-b568-0800200c9a66); its references are not followed");
    EXPECT_EQ(f4[0].node, "/QIFDocument/ExternalQIFReferences/ExternalQIFDocument[2]{2002}");
    // A document with another QPId is not checked in its place.
    for (const Finding& f : findings) EXPECT_EQ(f.document, "-") << f.report;
}

TEST_F(LinkedDocuments, ExplodedSamplesResolveTheirBackslashUrisAndStopAtTheDepthLimit)
{
    const ScopedEnvironment on(kOn, "1");
    // Statistics -> two results files -> the plan: at MaxRecursionLevel 1
    // each results file is checked, and its link to the plan is not opened.
    // Its four MeasuredIds name measurements of their own type: no D3g.
    const auto statistics = Findings(Exploded("Exploded_Statistics.QIF"));
    ASSERT_EQ(statistics.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(statistics[i].check, "D2");
        EXPECT_EQ(statistics[i].section, "CheckFormat");
        EXPECT_EQ(statistics[i].document, "Exploded_Results" + std::to_string(i + 1) + ".QIF");
        EXPECT_EQ(statistics[i].depth, "1");
        EXPECT_EQ(statistics[i].node, "/QIFDocument/ExternalQIFReferences/ExternalQIFDocument{1}");
    }
    EXPECT_EQ(statistics[1].report,
              "Maximum recursion level (D2): entry id=1, URI(.\\Exploded_Plan.QIF) is not opened: the document is "
              "at depth 1, MaxRecursionLevel(1)");
    // Every reference into the plan resolves to an element of the right type.
    for (const char* name :
         {"Exploded_Results1.QIF", "Exploded_Results2.QIF", "Mixed_Exploded_Results1.QIF", "Exploded_Plan.QIF"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Findings(Exploded(name)).empty());
    }
}

TEST_F(LinkedDocuments, MaxRecursionLevelBoundsWhatIsOpened)
{
    const ScopedEnvironment on(kOn, "1");
    {
        // 0: the validated document's own entries are at the limit.
        const QifDir level("0");
        const auto findings = Findings(Exploded("Exploded_Results1.QIF"), level.path());
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].check, "D2");
        EXPECT_EQ(findings[0].document, "-");
        EXPECT_EQ(findings[0].report,
                  "Maximum recursion level (D2): entry id=1, URI(./Exploded_Plan.QIF) is not opened: the document "
                  "is at depth 0, MaxRecursionLevel(0)");
    }
    {
        // 2: statistics, results and plan complete, nothing at the limit.
        const QifDir level("2");
        EXPECT_TRUE(Findings(Exploded("Exploded_Statistics.QIF"), level.path()).empty());
    }
}

// CheckLinkedDocuments true in the parameters file asks for nothing: only
// the host does (the stylesheet then says, as a parameter finding, that it
// got no list).
TEST_F(LinkedDocuments, TheParametersFileAloneSwitchesNothingOn)
{
    const QifDir file("1", true);
    for (const char* value : {static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        const ScopedEnvironment on(kOn, value);
        EXPECT_TRUE(Findings(Exploded("Exploded_Statistics.QIF"), file.path()).empty());
    }
    const ScopedEnvironment on(kOn, "1");
    EXPECT_EQ(OfCheck(Findings(Exploded("Exploded_Statistics.QIF"), file.path()), "D2").size(), 2u);
}

// A linked document's own findings, marked; a chain and a cycle, each
// document checked once; nothing past the limit.
TEST_F(LinkedDocuments, LinkedFindingsAreMarkedAndEachDocumentIsCheckedOnce)
{
    TempDir dir;
    fs::create_directory(dir / "sub");
    // main -> a, sub/b; a -> main (a cycle), sub/b; sub/b -> c (past level 2).
    WriteFile(dir / "main.QIF", Qif("qm", Links({{"qa", "a.QIF"}, {"QB", ".\\sub\\b.QIF"}}) + kOwnDefect));
    WriteFile(dir / "a.QIF", Qif("qa", Links({{"qm", "main.QIF"}, {"qb", "sub/b.QIF"}}) + kOwnDefect));
    WriteFile(dir / "sub/b.QIF", Qif("qb", Links({{"qc", "../c.QIF"}}) + kOwnDefect));
    WriteFile(dir / "c.QIF", Qif("qc", kOwnDefect));
    const ScopedEnvironment on(kOn, "1");
    const QifDir level("2");
    std::vector<std::string> seen;
    for (const Finding& f : Findings(dir / "main.QIF", level.path()))
        seen.push_back(f.check + " " + f.document + " " + f.depth);
    EXPECT_EQ(seen, (std::vector<std::string>{"F2 - ", "F2 a.QIF 1", "F2 sub/b.QIF 1", "F2 c.QIF 2"}));

    const QifDir one("1");
    seen.clear();
    for (const Finding& f : Findings(dir / "main.QIF", one.path()))
        seen.push_back(f.check + " " + f.document + " " + f.depth);
    EXPECT_EQ(seen, (std::vector<std::string>{"F2 - ", "F2 a.QIF 1", "D2 a.QIF 1", "D2 a.QIF 1", "F2 sub/b.QIF 1",
                                              "D2 sub/b.QIF 1"}));
}

TEST_F(LinkedDocuments, RefusedAndUnvettedLinksAreFindingsAndNeverReachTheTool)
{
    TempDir dir;
    fs::create_directory(dir / "root");
    WriteFile(dir / "secret.txt", "top secret");
    WriteFile(dir / "outside.QIF", Qif("qo", kOwnDefect));
    // Each would hand the tool another file: refused before the tool runs.
    WriteFile(dir / "root/entity.QIF",
              "<?xml version=\"1.0\"?><!DOCTYPE QIFDocument [<!ENTITY s SYSTEM \"../secret.txt\">]>"
              "<QIFDocument xmlns=\"http://qifstandards.org/xsd/qif3\"><QPId>qe</QPId>"
              "<DatumDefinitions n=\"3\"><DatumDefinition id=\"1\"><DatumLabel>&s;</DatumLabel></DatumDefinition>"
              "</DatumDefinitions></QIFDocument>");
    WriteFile(dir / "root/broken.QIF", Qif("qb", "<a>"));
    WriteFile(dir / "root/other.xml", "<?xml version=\"1.0\"?><CheckParameters/>");
    // The tool's parser reads XML 1.0 alone: this one would fail its run.
    const std::string xml10 = Qif("q11", "");
    WriteFile(dir / "root/xml11.QIF", "<?xml version=\"1.1\"?>" + xml10.substr(xml10.find("<QIFDocument")));
#if defined(_WIN32)
    // Wine shows a Unix link as the file it leads to; here the link's entry
    // is a name with another case, which leads out as well.
    const std::string link = "..\\ROOT\\..\\OUTSIDE.qif";
#else
    const std::string link = "link.QIF";
    fs::create_symlink(dir / "outside.QIF", dir / "root/link.QIF");
#endif
    WriteFile(dir / "root/main.QIF", Qif("qm", Links({{"qe", "entity.QIF"},
                                                      {"qb", "broken.QIF"},
                                                      {"qx", "other.xml"},
                                                      {"qo", "../outside.QIF"},
                                                      {"qo", dir / "outside.QIF"},
                                                      {"qo", link},
                                                      {"qo", "http://127.0.0.1:1/outside.QIF"},
                                                      {"qn", ""},
                                                      {"q11", "xml11.QIF"}})));
    const ScopedEnvironment on(kOn, "1");
    const auto findings = Findings(dir / "root/main.QIF");
    std::vector<std::string> reports;
    for (const Finding& f : findings) {
        EXPECT_EQ(f.check, "F3");
        EXPECT_EQ(f.document, "-");
        EXPECT_EQ(f.report.find("top secret"), std::string::npos);
        reports.push_back(f.report);
    }
    const std::string absolute = dir / "outside.QIF";
    EXPECT_EQ(
        reports, (std::vector<std::string> {
            "External document not checked (F3): entry id=1, URI(entity.QIF) declares external entities or an "
            "external DTD, which the rule-check tool would read from other files, so it does not open it",
                "External document not checked (F3): entry id=2, URI(broken.QIF) could not be read to its end as "
                "well-formed XML within the validator's limits, so the rule-check tool does not open it",
                "External document is not a QIF document (F3): entry id=3, URI(other.xml) has no QIFDocument root "
                "in the QIF namespace",
                "External document refused (F3): entry id=4, URI(../outside.QIF) leads outside the folder that "
                "linked documents may come from",
                "External document refused (F3): entry id=5, URI(" + absolute +
                    ") is an absolute path; only paths relative to the referencing document are opened",
#if defined(_WIN32)
                "External document refused (F3): entry id=6, URI(" + link +
                    ") leads outside the folder that "
                    "linked documents may come from",
#else
                  "External document refused (F3): entry id=6, URI(link.QIF) leads through a symbolic link outside "
                  "the folder that linked documents may come from",
#endif
                "External document refused (F3): entry id=7, URI(http://127.0.0.1:1/outside.QIF) is not a plain "
                "relative path (a scheme other than file, a query, a fragment, a control character or a broken "
                "escape)",
                "External document not checkable (F3): entry id=8, QPId(qn) has no URI",
                "External document not checked (F3): entry id=9, URI(xml11.QIF) is XML 1.1, which the rule-check "
                "tool cannot read, so it does not open it"
        }));

    // With the root one folder up, the file beside the document's folder is
    // allowed (and checked); the absolute path still is not.
    const ScopedEnvironment root(kRoot, dir.path().c_str());
    std::vector<std::string> marked;
    for (const Finding& f : Findings(dir / "root/main.QIF"))
        if (f.document != "-") marked.push_back(f.check + " " + f.document);
    EXPECT_EQ(marked, (std::vector<std::string>{"F2 outside.QIF"}));
}

// F5 in its three forms and D3 on the chains, against a small plan.
TEST_F(LinkedDocuments, ReferencesIntoALinkedDocumentNameOneElementOfTheRightType)
{
    TempDir dir;
    WriteFile(
        dir / "plan.QIF",
        Qif("qp",
            "<Product><AsmPaths n=\"1\"><AsmPath id=\"20\"/></AsmPaths></Product>\n"
            "<Features><FeatureDefinitions n=\"1\"><CircleFeatureDefinition id=\"30\"/></FeatureDefinitions>\n"
            "<FeatureNominals n=\"1\"><CircleFeatureNominal id=\"31\"/></FeatureNominals>\n"
            "<FeatureItems n=\"1\"><CircleFeatureItem id=\"32\"/></FeatureItems></Features>\n"
            "<Characteristics><CharacteristicItems n=\"2\"><DiameterCharacteristicItem id=\"5\"/>"
            "<DiameterCharacteristicItem id=\"6\"/><DiameterCharacteristicItem id=\"6\"/>"
            "</CharacteristicItems></Characteristics>\n"));
    WriteFile(dir / "results.QIF",
              Qif("qr", Links({{"QP", "plan.QIF"}}) +
                            "<Results><MeasurementResultsSet><MeasurementResults id=\"2\"><MeasuredFeatures>\n"
                            "<CircleFeatureMeasurement id=\"3\"><FeatureItemId xId=\"32\">1</FeatureItemId>"
                            "</CircleFeatureMeasurement>\n"
                            "<CircleFeatureMeasurement id=\"4\"><FeatureItemId xId=\"31\">1</FeatureItemId>"
                            "</CircleFeatureMeasurement>\n"
                            "</MeasuredFeatures><MeasuredCharacteristics><CharacteristicMeasurements>\n"
                            "<DiameterCharacteristicMeasurement id=\"7\"><CharacteristicItemId xId=\"5\">1"
                            "</CharacteristicItemId></DiameterCharacteristicMeasurement>\n"
                            "<WidthCharacteristicMeasurement id=\"8\"><CharacteristicItemId xId=\"5\">1"
                            "</CharacteristicItemId></WidthCharacteristicMeasurement>\n"
                            "<DiameterCharacteristicMeasurement id=\"9\"><CharacteristicItemId xId=\"99\">1"
                            "</CharacteristicItemId></DiameterCharacteristicMeasurement>\n"
                            "<DiameterCharacteristicMeasurement id=\"10\"><CharacteristicItemId xId=\"6\">1"
                            "</CharacteristicItemId></DiameterCharacteristicMeasurement>\n"
                            "</CharacteristicMeasurements></MeasuredCharacteristics>\n"
                            "<MeasuredPointSets><MeasuredPointSet id=\"11\">"
                            "<SensorIds n=\"3\"><Id>1</Id><XIds>5 98</XIds></SensorIds>"
                            "<ReferencedComponent asmPathId=\"1\" asmPathXId=\"20\">12</ReferencedComponent>"
                            "<ReferencedComponent asmPathId=\"1\" asmPathXId=\"30\">12</ReferencedComponent>"
                            "</MeasuredPointSet></MeasuredPointSets>\n"
                            "</MeasurementResults></MeasurementResultsSet></Results>\n"));
    const ScopedEnvironment on(kOn, "1");
    std::vector<std::string> seen;
    for (const Finding& f : Findings(dir / "results.QIF"))
        if (f.check == "F5" || f.check.rfind("D3", 0) == 0) seen.push_back(f.check + ": " + f.report);
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{
            "F5: External entity not found (F5): CharacteristicItemId xId(99) names no element in URI(plan.QIF)",
            "F5: External entity not found (F5): CharacteristicItemId xId(6) names 2 elements in URI(plan.QIF)",
            "F5: External entity not found (F5): SensorIds XIds(98) names no element in URI(plan.QIF)",
            "F5: External entity not found (F5): ReferencedComponent asmPathXId(30) names a "
            "CircleFeatureDefinition, not an AsmPath, in URI(plan.QIF)",
            "D3d: External reference of the wrong type (D3d): FeatureItemId xId(31) in URI(plan.QIF) names a "
            "CircleFeatureNominal, not a CircleFeatureItem in Features/FeatureItems",
            "D3a: External reference of the wrong type (D3a): CharacteristicItemId xId(5) in URI(plan.QIF) names "
            "a DiameterCharacteristicItem, not a WidthCharacteristicItem in Characteristics/CharacteristicItems",
        }));
}

// D3g: statistics name the measurements they were made from. A wrong
// type, a measurement outside the results' list, and a subgroup's wrong
// one are findings; the near misses (the right type, a subgroup's right
// one, a feature average's list, an id the results do not have, which is
// F5's) are not.
TEST_F(LinkedDocuments, StatisticsMeasuredIdsNameMeasurementsOfTheirOwnCharacteristicType)
{
    TempDir dir;
    WriteFile(dir / "results.QIF",
              Qif("qr", "<Results><MeasurementResultsSet><MeasurementResults id=\"1\"><MeasuredCharacteristics>"
                        "<CharacteristicMeasurements n=\"2\">"
                        "<DiameterCharacteristicMeasurement id=\"3\"/><WidthCharacteristicMeasurement id=\"4\"/>"
                        "</CharacteristicMeasurements></MeasuredCharacteristics></MeasurementResults>"
                        "</MeasurementResultsSet></Results>\n"
                        "<Statistics><DiameterCharacteristicMeasurement id=\"5\"/></Statistics>\n"));
    const auto ids = [](const std::string& xids) {
        std::string list;
        for (const char x : xids) list += "<Id xId=\"" + std::string(1, x) + "\">1</Id>";
        return "<MeasuredIds><Ids n=\"" + std::to_string(xids.size()) + "\">" + list + "</Ids></MeasuredIds>";
    };
    WriteFile(
        dir / "statistics.QIF",
        Qif("qs", Links({{"qr", "results.QIF"}}) +
                      "<Statistics><StatisticalStudiesResults n=\"1\"><SimpleStudyResults id=\"2\">"
                      "<CharacteristicsStats n=\"3\">\n"
                      "<DiameterCharacteristicStats>" +
                      ids("349") +
                      "</DiameterCharacteristicStats>\n"
                      "<WidthCharacteristicStats>" +
                      ids("45") +
                      "</WidthCharacteristicStats>\n"
                      "<DiameterCharacteristicStats><Subgroups n=\"2\"><Subgroup>" +
                      ids("3") + "</Subgroup><Subgroup>" + ids("4") +
                      "</Subgroup></Subgroups></DiameterCharacteristicStats>\n"
                      "</CharacteristicsStats></SimpleStudyResults></StatisticalStudiesResults></Statistics>\n"
                      "<Results><MeasurementResultsSet><MeasurementResults id=\"6\"><MeasuredFeatures>"
                      "<CircleFeatureMeasurement id=\"7\"><AverageFeature>" +
                      ids("3") +
                      "</AverageFeature></CircleFeatureMeasurement></MeasuredFeatures></MeasurementResults>"
                      "</MeasurementResultsSet></Results>\n"));
    const ScopedEnvironment on(kOn, "1");
    std::vector<std::string> seen;
    for (const Finding& f : Findings(dir / "statistics.QIF"))
        if (f.check == "F5" || f.check.rfind("D3", 0) == 0)
            seen.push_back(f.check + ": " + f.report + " @ " + f.node);
    const std::string stats =
        "/QIFDocument/Statistics/StatisticalStudiesResults/SimpleStudyResults{2}/CharacteristicsStats/";
    const std::string in =
        " in Results/MeasurementResultsSet/MeasurementResults/MeasuredCharacteristics/CharacteristicMeasurements";
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{
            "F5: External entity not found (F5): Id xId(9) names no element in URI(results.QIF) @ " + stats +
                "DiameterCharacteristicStats/MeasuredIds/Ids/Id[3]",
            "D3g: External reference of the wrong type (D3g): DiameterCharacteristicStats MeasuredIds Id xId(4) "
            "in "
            "URI(results.QIF) names a WidthCharacteristicMeasurement, not a DiameterCharacteristicMeasurement" +
                in + " @ " + stats + "DiameterCharacteristicStats/MeasuredIds/Ids/Id[2]",
            "D3g: External reference of the wrong type (D3g): WidthCharacteristicStats MeasuredIds Id xId(5) in "
            "URI(results.QIF) names a DiameterCharacteristicMeasurement, not a WidthCharacteristicMeasurement" +
                in + " @ " + stats + "WidthCharacteristicStats/MeasuredIds/Ids/Id[2]",
            "D3g: External reference of the wrong type (D3g): DiameterCharacteristicStats MeasuredIds Id xId(4) "
            "in "
            "URI(results.QIF) names a WidthCharacteristicMeasurement, not a DiameterCharacteristicMeasurement" +
                in + " @ " + stats + "DiameterCharacteristicStats[2]/Subgroups/Subgroup[2]/MeasuredIds/Ids/Id",
        }));
}

// The time limit covers the document's run and its linked documents' runs
// together: a host's bound does not grow with the number of links.
TEST_F(LinkedDocuments, OneTimeLimitCoversEveryRunOfTheTool)
{
    ORVEL_SKIP_ON_WINDOWS("needs a stand-in tool that takes 0.2 s per run, which the Windows one "
                          "(tests/windows/fake_tool.cpp) does not do");
    TempDir dir;
    UseStandInTool(dir, std::string("sleep 0.2\n") + kCleanOutputLine);
    std::vector<std::pair<std::string, std::string>> links;
    for (int i = 0; i < 11; ++i) {
        const std::string name = "l" + std::to_string(i) + ".QIF";
        WriteFile(dir / name, Qif("q", ""));
        links.push_back({"q", name});
    }
    WriteFile(dir / "one.QIF", Qif("qm", Links({links[0]})));
    WriteFile(dir / "eleven.QIF", Qif("qm", Links(links)));
    const ScopedEnvironment on(kOn, "1");
    const ScopedEnvironment limit("ORVEL_QIF_RULECHECK_TIMEOUT", "2");
    std::string printed;
    // Two runs of 0.2 s fit; twelve (2.4 s) do not, although each would.
    EXPECT_TRUE(ValidateWithStandInTool(dir, dir / "one.QIF", printed)) << printed;
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(ValidateWithStandInTool(dir, dir / "eleven.QIF", printed));
    EXPECT_EQ(printed, "popen() failed!No root node in xsltproc.exe");
}

// A linked file replaced after its vetting may name other files to the
// tool: the run that could have read it gives no result.
TEST_F(LinkedDocuments, ALinkedFileChangedWhileTheToolRunsGivesNoReport)
{
    ORVEL_SKIP_ON_WINDOWS("needs a stand-in tool that changes a file while it runs, which the Windows one "
                          "(tests/windows/fake_tool.cpp) does not do");
    TempDir dir;
    WriteFile(dir / "linked.QIF", Qif("ql", ""));
    WriteFile(dir / "main.QIF", Qif("qm", Links({{"ql", "linked.QIF"}})));
    const ScopedEnvironment on(kOn, "1");
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        // The tool's last argument is the document; while the validated
        // document's run goes, the linked file grows by a comment.
        UseStandInTool(
            dir, std::string("for last; do :; done\n") +
                     (change ? "case $last in *main.QIF) echo '<!-- -->' >> '" + dir / "linked.QIF" + "' ;; esac\n"
                             : "") +
                     kCleanOutputLine);
        std::string printed;
        EXPECT_EQ(ValidateWithStandInTool(dir, dir / "main.QIF", printed), !change);
        EXPECT_EQ(printed, change ? "Broken output from xsltproc.exe" : "");
    }
}

// The file URI the tool gets is percent-encoded: any name reaches
// document() as the one file, and the report names it as it is.
TEST_F(LinkedDocuments, AFileNameWithBlanksQuotesAndEscapesReachesTheToolAsOneFile)
{
    TempDir dir;
#if defined(_WIN32)
    // Windows names have no '"'.
    const std::string name = "sp ace/Pl#an %\xC3\xBC'.QIF";
    const std::string uri = "sp%20ace/Pl%23an%20%25%C3%BC&apos;.QIF";
#else
    const std::string name = "sp ace/Pl#an %\xC3\xBC'\".QIF";
    const std::string uri = "sp%20ace/Pl%23an%20%25%C3%BC&apos;&quot;.QIF";
#endif
    fs::create_directory(dir / "sp ace");
    WriteFile(dir / name, Qif("qp", std::string("<Characteristics><CharacteristicItems n=\"1\">"
                                                "<DiameterCharacteristicItem id=\"5\"/></CharacteristicItems>"
                                                "</Characteristics>") +
                                        kOwnDefect));
    WriteFile(
        dir / "r.QIF",
        Qif("qr", Links({{"qp", uri}}) +
                      "<Results><MeasurementResultsSet><MeasurementResults id=\"2\"><MeasuredCharacteristics>"
                      "<CharacteristicMeasurements><DiameterCharacteristicMeasurement id=\"3\">"
                      "<CharacteristicItemId xId=\"5\">1</CharacteristicItemId>"
                      "</DiameterCharacteristicMeasurement></CharacteristicMeasurements>"
                      "</MeasuredCharacteristics></MeasurementResults></MeasurementResultsSet></Results>"));
    const ScopedEnvironment on(kOn, "1");
    std::vector<std::string> seen;
    for (const Finding& f : Findings(dir / "r.QIF")) seen.push_back(f.check + " " + f.document);
    EXPECT_EQ(seen, (std::vector<std::string>{"F2 " + name}));
}

// A linked document's quality findings pass the same free-edge filter,
// and keep their marks.
TEST_F(LinkedDocuments, LinkedQualityFindingsPassTheFreeEdgeFilter)
{
    TempDir dir;
    // The open tetrahedron: three free edges (dropped) and three unused
    // vertices (kept).
    fs::copy_file(testsupport::SourceDir() + "/tests/stylesheet/fixtures/edges_free.qif", dir / "edges.qif");
    WriteFile(dir / "main.QIF", Qif("qm", Links({{"C0A1E5D2-4B7F-4C19-8E3A-6F2D1B9C0A72", "edges.qif"}})));
    const ScopedEnvironment on(kOn, "1");
    std::vector<std::string> seen;
    for (const Finding& f : Findings(dir / "main.QIF"))
        seen.push_back(f.section + " " + f.check + " " + f.document);
    EXPECT_EQ(seen, (std::vector<std::string>(3, "CheckQuality X-TP-UN edges.qif")));
}

// More entries than the tool's list can hold: the tool still starts, the
// entries past the list get their F3 finding, the rest are checked.
TEST_F(LinkedDocuments, EntriesBeyondWhatTheToolsListHoldsAreFindingsAndTheReportIsWritten)
{
    TempDir dir;
    // Sixteen linked files with long URIs (about 1,900 bytes on Linux, 250
    // on Windows), then entries whose names are too long for any file
    // system, which the library cannot look up ("unreadable" or
    // "missing"): listed whole, more than the 128 KiB Linux allows one
    // argument.
#if defined(_WIN32)
    const std::string folder = std::string(100, 'd');
    fs::create_directory(dir / folder);
    const std::size_t longest = 250 - (dir / folder).size();
#else
    std::string folder;
    while (dir.path().size() + folder.size() + 240 < 1900) {
        folder += (folder.empty() ? "" : "/") + std::string(200, 'd');
        fs::create_directory(dir / folder);
    }
    const std::size_t longest = 1900 - (dir.path().size() + folder.size());
#endif
    // A QPId the schema accepts: 10,000 schema errors would stop the run.
    const std::string qpid = "6558F196-D952-4b80-8054-0A0756D60526";
    std::vector<std::pair<std::string, std::string>> links;
    for (int i = 0; i < 16; ++i) {
        const std::string name = folder + "/" + std::to_string(10 + i) + std::string(longest - 8, 'n');
        WriteFile(dir / name, Qif(qpid, ""));
        links.push_back({qpid, name});
    }
    // As many entries as the library follows at most (kMaxLinkedEntries).
    const std::size_t entries = 10000;
    while (links.size() < entries) links.push_back({qpid, std::string(300, 'x')});
    WriteFile(dir / "main.QIF", Qif("E6D9B721-B5CB-435a-B77B-0C9ADDE33F8D", Links(links)));
    const ScopedEnvironment on(kOn, "1");
    const auto findings = Findings(dir / "main.QIF");
    std::size_t beyond = 0;
    std::size_t looked = 0;
    for (const Finding& f : findings) {
        ASSERT_EQ(f.check, "F3") << f.report;
        if (f.report.find("the validator follows no more entries of one document") != std::string::npos)
            ++beyond;
        else
            ++looked;
    }
    // Every entry but the checked files has its finding; some thousands
    // were looked up before the list was full.
    EXPECT_EQ(findings.size(), entries - 16);
    EXPECT_GT(beyond, 0u);
    EXPECT_GT(looked, 1000u);
}
