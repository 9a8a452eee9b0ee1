// The rule-check step against a stand-in tool that prints chosen output:
// finding the three sections, filtering the quality findings, the failure
// messages, and what reaches the tool's argument vector.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rulecheck_test_support.h"
#include "test_support.h"

using rulechecktest::ChildNodes;
using rulechecktest::FakeTool;
using rulechecktest::Serialize;
using rulechecktest::StepHarness;
using rulechecktest::StepResult;
using testsupport::Attribute;
using testsupport::ChildElements;
using testsupport::NodeName;
using testsupport::TextContent;

namespace {

const std::string kMinimal = "<CheckReport><CheckFormat/><CheckQuality/><CheckSemantic/></CheckReport>";

// The section belongs to the validator's report document, so the outcome
// keeps the validator alive.
struct Outcome : StepResult {
    std::unique_ptr<StepHarness> harness;
};

Outcome RunWithOutput(FakeTool& tool, const std::string& output, int exitCode = 0)
{
    tool.Serve(output, exitCode);
    Outcome outcome;
    outcome.harness = std::make_unique<StepHarness>("doc.qif", tool.toolsDir(), "/qif");
    static_cast<StepResult&>(outcome) = outcome.harness->Run();
    return outcome;
}

std::vector<std::string> ChildNames(const xercesc::DOMNode* parent)
{
    std::vector<std::string> names;
    for (const xercesc::DOMNode* child : ChildNodes(parent)) names.push_back(NodeName(child));
    return names;
}

std::string Utf16(const std::string& ascii, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        bytes += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return bytes;
}

}  // namespace

TEST(ValidateXslt, BuildsTheSectionFromTheThreeResultElementsAtAnyDepth)
{
    FakeTool tool;
    const Outcome result = RunWithOutput(
        tool,
        "<?xml version=\"1.0\"?>\n"
        "<Whatever>\n"
        "  <Deeper><CheckSemantic kind=\"semantic\"><Error><Report>s</Report></Error></CheckSemantic></Deeper>\n"
        "  <CheckQuality tool=\"attribute\"><Error><Report>q</Report></Error></CheckQuality>\n"
        "  <A><B><C><CheckFormat kind=\"format\" n=\"1\">\n    <Error><Report>f</Report></Error>\n  "
        "</CheckFormat></C></B></A>\n"
        "</Whatever>\n");
    ASSERT_NE(result.section, nullptr);
    EXPECT_EQ(result.printed, "");
    EXPECT_EQ(NodeName(result.section), "XSLTValidation");
    EXPECT_EQ(result.section->getParentNode(), nullptr);
    EXPECT_EQ(result.section->getAttributes()->getLength(), 0u);
    EXPECT_EQ(ChildNames(result.section),
              (std::vector<std::string>{"CheckFormat", "CheckQuality", "CheckSemantic"}));

    auto sections = ChildElements(result.section);
    // Copies keep their attributes, text and whitespace as printed...
    EXPECT_EQ(Serialize(sections[0]),
              "<CheckFormat kind=\"format\" n=\"1\">\n    <Error><Report>f</Report></Error>\n  </CheckFormat>");
    EXPECT_EQ(Serialize(sections[2]),
              "<CheckSemantic kind=\"semantic\"><Error><Report>s</Report></Error></CheckSemantic>");
    // ...the new CheckQuality has none of the tool's attributes.
    EXPECT_EQ(Serialize(sections[1]), "<CheckQuality><Error><Report>q</Report></Error></CheckQuality>");
}

TEST(ValidateXslt, KeepsOnlyTheQualityFindingsThatAreNotFreeEdgesOrBlankText)
{
    FakeTool tool;
    const Outcome result =
        RunWithOutput(tool, "<CheckReport><CheckFormat/><CheckSemantic/>\n"
                            "<CheckQuality>\n"
                            "  <Error><Report>Free edge (G-SH-FR): id=1</Report></Error>\n"
                            "  <Error><Report>Over-used edge (G-SH-NM): id=2</Report></Error>\n"
                            "  <!-- a comment -->\n"
                            "  <?pi data?>\n"
                            "  <![CDATA[   ]]>\n"
                            "  loose text\n"
                            "  <Error><Report>Free edge (G-SH-FR): id=3</Report><Report>second</Report></Error>\n"
                            "  <Error><Wrap><Report>Free edge (G-SH-FR): id=4</Report></Wrap></Error>\n"
                            "</CheckQuality></CheckReport>");
    ASSERT_NE(result.section, nullptr);
    const xercesc::DOMElement* quality = ChildElements(result.section)[1];
    EXPECT_EQ(Serialize(quality),
              "<CheckQuality><Error><Report>Over-used edge (G-SH-NM): id=2</Report></Error>"
              "<!-- a comment --><?pi data?><![CDATA[   ]]>\n  loose text\n  "
              "<Error><Report>Free edge (G-SH-FR): id=3</Report><Report>second</Report></Error>"
              "</CheckQuality>");
}

TEST(ValidateXslt, AQualitySectionWithNothingToKeepIsEmpty)
{
    const char* cases[] = {
        "<R><CheckFormat/><CheckQuality/><CheckSemantic/></R>",
        "<R><CheckFormat/><CheckQuality>\n  \n</CheckQuality><CheckSemantic/></R>",
        "<R><CheckFormat/><CheckQuality>\n  <Error><Report>Free edge (G-SH-FR): id=1</Report></Error>\n"
        "  <Error><Report>Free edge (G-SH-FR): id=2</Report></Error>\n</CheckQuality><CheckSemantic/></R>",
    };
    FakeTool tool;
    for (const char* output : cases) {
        SCOPED_TRACE(output);
        const Outcome result = RunWithOutput(tool, output);
        ASSERT_NE(result.section, nullptr);
        EXPECT_EQ(ChildNodes(ChildElements(result.section)[1]).size(), 0u);
    }
}

TEST(ValidateXslt, RefusesOutputWithoutExactlyOneOfEachSection)
{
    struct Case {
        const char* label;
        std::string output;
    };
    const Case cases[] = {
        {"CheckFormat twice, at different depths",
         "<R><CheckFormat/><CheckQuality/><CheckSemantic/><X><CheckFormat/></X></R>"},
        {"CheckQuality twice", "<R><CheckFormat/><CheckQuality/><CheckQuality/><CheckSemantic/></R>"},
        {"CheckSemantic twice, one inside another",
         "<R><CheckFormat/><CheckQuality/><CheckSemantic><CheckSemantic/></CheckSemantic></R>"},
        {"CheckFormat missing", "<R><CheckQuality/><CheckSemantic/></R>"},
        {"CheckQuality missing", "<R><CheckFormat/><CheckSemantic/></R>"},
        {"CheckSemantic missing", "<R><CheckFormat/><CheckQuality/></R>"},
        {"the document element is the only CheckFormat",
         "<CheckFormat><CheckQuality/><CheckSemantic/></CheckFormat>"},
        {"names in another case", "<R><checkformat/><CheckQuality/><CheckSemantic/></R>"},
        {"a namespace prefix", "<R xmlns:c=\"urn:c\"><c:CheckFormat/><CheckQuality/><CheckSemantic/></R>"},
        {"only an attribute of that name", "<R CheckFormat=\"x\"><CheckQuality/><CheckSemantic/></R>"},
        {"cut off after the first section", "<R><CheckFormat/><CheckQuality>"},
        {"a NUL byte before the last section",
         std::string("<R><CheckFormat/><CheckQuality/>") + '\0' + "<CheckSemantic/></R>"},
    };
    FakeTool tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tool.Serve(c.output);
        StepHarness harness("doc.qif", tool.toolsDir(), "/qif");
        const StepResult result = harness.Run();
        EXPECT_EQ(result.section, nullptr);
        EXPECT_EQ(result.printed, "Broken output from xsltproc.exe");
        // Nothing reaches the report.
        EXPECT_EQ(harness.reportRoot()->getFirstChild(), nullptr);
    }
}

TEST(ValidateXslt, OutputWithoutADocumentElementHasNoRootNode)
{
    const char* cases[] = {"", "\n  \n", "just text", "<?xml version=\"1.0\"?>", "<!-- only a comment -->"};
    FakeTool tool;
    for (const char* output : cases) {
        SCOPED_TRACE(output);
        const Outcome result = RunWithOutput(tool, output);
        EXPECT_EQ(result.section, nullptr);
        EXPECT_EQ(result.printed, "No root node in xsltproc.exe");
    }
}

// Output that is not one complete well-formed document holds only part of
// what the tool meant to say: whatever tree the parser kept, the stage fails.
TEST(ValidateXslt, OutputThatIsNotOneWellFormedDocumentIsBroken)
{
    const std::string complete = "<R><CheckFormat/><CheckQuality><Error>x</Error></CheckQuality><CheckSemantic/>";
    const char* cases[][2] = {
        {"RootNeverClosed", "</R>"},       {"UnclosedChild", "<Junk></R>"},        {"JunkAfterRoot", "</R><R/>"},
        {"TextAfterRoot", "</R>trailing"}, {"UndeclaredEntity", "<X>&x;</X></R>"}, {"CutInATag", "<Err"},
    };
    FakeTool tool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const std::string output = complete + (std::string(c[0]) == "RootNeverClosed" ? "" : c[1]);
        const Outcome result = RunWithOutput(tool, output);
        EXPECT_EQ(result.section, nullptr);
        EXPECT_EQ(result.printed, "Broken output from xsltproc.exe");
    }
}

// An entity the output declares is replaced by its text; no reference node
// reaches the report, where it would be written out bare.
TEST(ValidateXslt, EntitiesInTheOutputArriveAsTheirText)
{
    FakeTool tool;
    const Outcome result =
        RunWithOutput(tool, "<!DOCTYPE R [<!ENTITY x \"expanded\"><!ENTITY ext SYSTEM \"/etc/passwd\">]>"
                            "<R><CheckFormat>&x;|&ext;|</CheckFormat><CheckQuality/><CheckSemantic/></R>");
    ASSERT_NE(result.section, nullptr);
    EXPECT_EQ(Serialize(ChildElements(result.section)[0]), "<CheckFormat>expanded||</CheckFormat>");
}

TEST(ValidateXslt, ReadsOutputInAnyEncodingTheParserDetects)
{
    struct Case {
        const char* label;
        std::string output;
    };
    // "Prüfung" in the tool's CheckFormat.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><CheckFormat t=\"Pr\xFC"
                               "fung\"/>"
                               "<CheckQuality/><CheckSemantic/></R>";
    const std::string withEntity = "<R><CheckFormat t=\"Pr&#252;fung\"/><CheckQuality/><CheckSemantic/></R>";
    const Case cases[] = {
        {"UTF-8", "<R><CheckFormat t=\"Pr\xC3\xBC"
                  "fung\"/><CheckQuality/><CheckSemantic/></R>"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<R><CheckFormat t=\"Pr\xC3\xBC"
                                         "fung\"/><CheckQuality/><CheckSemantic/></R>"},
        {"ISO-8859-1 by declaration", latin1},
        {"UTF-16LE with a byte-order mark", Utf16(withEntity, false)},
        {"UTF-16BE with a byte-order mark", Utf16(withEntity, true)},
    };
    FakeTool tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome result = RunWithOutput(tool, c.output);
        ASSERT_NE(result.section, nullptr);
        EXPECT_EQ(Attribute(ChildElements(result.section)[0], "t"), "Pr\xC3\xBC"
                                                                    "fung");
    }
}

TEST(ValidateXslt, LongLinesAndTrailingNulBytesArriveWhole)
{
    const std::string longValue(5000, 'v');
    FakeTool tool;
    const Outcome result =
        RunWithOutput(tool, "<R><CheckFormat a=\"" + longValue + "\">" + std::string(300, 'w') +
                                "</CheckFormat><CheckQuality/><CheckSemantic/></R>" + std::string("\0\n", 2));
    ASSERT_NE(result.section, nullptr);
    const xercesc::DOMElement* format = ChildElements(result.section)[0];
    EXPECT_EQ(Attribute(format, "a"), longValue);
    EXPECT_EQ(TextContent(format), std::string(300, 'w'));
}

// xsltproc ends with a non-zero status only when something went wrong, and
// then its output may lack findings: complete-looking output does not make
// such a run a clean result.
TEST(ValidateXslt, OutputOfAToolThatFailedIsBroken)
{
    FakeTool tool;
    for (const int status : {1, 6, 10}) {
        SCOPED_TRACE(status);
        const Outcome result = RunWithOutput(tool, kMinimal, status);
        EXPECT_EQ(result.section, nullptr);
        EXPECT_EQ(result.printed, "Broken output from xsltproc.exe");
    }
    // A tool that printed nothing fails as one that printed nothing.
    const Outcome silent = RunWithOutput(tool, "", 6);
    EXPECT_EQ(silent.section, nullptr);
    EXPECT_EQ(silent.printed, "No root node in xsltproc.exe");
}

// A tool killed by a signal printed part of its output at best, even when
// that part happens to be a whole document.
TEST(ValidateXslt, OutputOfAToolKilledBySignalIsBroken)
{
    ORVEL_SKIP_ON_WINDOWS(
        "Windows has no signals; a crashed worker is tested by tests/windows/ (windows.cli.crashed_worker)");
    FakeTool tool;
    testsupport::WriteScript(tool.program(),
                             std::string("#!/bin/sh\nprintf '%s' '") + kMinimal + "'\nkill -9 $$\n");
    StepHarness harness("doc.qif", tool.toolsDir(), "/qif");
    const StepResult result = harness.Run();
    EXPECT_EQ(result.section, nullptr);
    EXPECT_EQ(result.printed, "Broken output from xsltproc.exe");
}

// Past the output cap the runner keeps none of the output, but the tool
// printed plenty: that is broken output, not a tool that printed nothing.
TEST(ValidateXslt, OutputPastTheCapIsBroken)
{
    ORVEL_SKIP_ON_WINDOWS(
        "the stand-in tool serves a file; the runner's cap itself is tested by process_limits_test");
    FakeTool tool;
    testsupport::WriteScript(tool.program(), "#!/bin/sh\nexec cat /dev/zero\n");
    StepHarness harness("doc.qif", tool.toolsDir(), "/qif");
    const StepResult result = harness.Run();
    EXPECT_EQ(result.section, nullptr);
    EXPECT_EQ(result.printed, "Broken output from xsltproc.exe");
}

// The step goes on with empty output, so the next message follows on the
// same line.
TEST(ValidateXslt, AMissingToolGivesBothMessagesOnOneLine)
{
    testsupport::TempDir empty;
    StepHarness harness("doc.qif", empty.path(), "/qif");
    const StepResult result = harness.Run();
    EXPECT_EQ(result.section, nullptr);
    EXPECT_EQ(result.printed, "popen() failed!No root node in xsltproc.exe");
}

// Without a shell, no file name can run a command or split into several
// arguments: the tool sees exactly its own path, --nonet, the stylesheet and
// the document, each as one argument.
TEST(ValidateXslt, HandsEveryPathToTheToolAsOneArgumentAndRunsNothingElse)
{
    FakeTool tool("tools with blanks; $(x) `y`");
    const std::string marker = tool.Path("ran");
    const std::string qifDir = tool.Path("qif \"dir\" $(touch " + marker + ")");
    struct Case {
        std::string inputFile;
        std::string argument;
    };
    const Case cases[] = {
        {tool.Path("plain.qif"), tool.Path("plain.qif")},
        {tool.Path("a\"; touch " + marker + "; \".qif"), tool.Path("a\"; touch " + marker + "; \".qif")},
        {tool.Path("$(touch " + marker + ").qif"), tool.Path("$(touch " + marker + ").qif")},
        {tool.Path("`touch " + marker + "`.qif"), tool.Path("`touch " + marker + "`.qif")},
        {tool.Path("semi;colon & amp | pipe > out.qif"), tool.Path("semi;colon & amp | pipe > out.qif")},
        {tool.Path("it's 'quoted'.qif"), tool.Path("it's 'quoted'.qif")},
        {tool.Path("Pr\xC3\xBC"
                   "fung \xE4\xB8\xAD.qif"),
         tool.Path("Pr\xC3\xBC"
                   "fung \xE4\xB8\xAD.qif")},
        {"\"" + tool.Path("wrapped in quotes.qif") + "\"", "\"" + tool.Path("wrapped in quotes.qif") + "\""},
        {"-v.qif", testsupport::InCurrentFolder("-v.qif")},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputFile);
        tool.Serve(kMinimal);
        StepHarness harness(c.inputFile, tool.toolsDir(), qifDir);
#if defined(_WIN32)
        // A narrow tool reads its argv in the ANSI code page (Wine's is
        // 1252, without "\xE4\xB8\xAD"), and a name of no file has no short
        // form to pass instead: the tool is not started at all.
        if (c.argument.find("\xE4\xB8\xAD") != std::string::npos) {
            EXPECT_EQ(harness.Run().section, nullptr);
            EXPECT_TRUE(tool.RecordedArguments().empty());
            continue;
        }
#endif
        EXPECT_NE(harness.Run().section, nullptr);
        EXPECT_EQ(
            tool.RecordedArguments(),
            (std::vector<std::string>{testsupport::ToolProgram(tool.toolsDir()), "--nonet", "--huge", "--nowrite",
                                      "--nomkdir", testsupport::StylesheetIn(qifDir), c.argument}));
    }
    EXPECT_FALSE(testsupport::PathExists(marker));
}

// Real outputs of a rule-check stylesheet, served as they are.
TEST(ValidateXslt, TurnsRealToolOutputsIntoTheReportSection)
{
    struct Case {
        const char* file;
        std::vector<std::string> keptQualityReports;
    };
    const Case cases[] = {
        {"check_lesson4_XSL_output.xml",
         {"Fragmented curve (G-CU-FG): id=101 nSeg(207) greater than MaxNumSegments(200)"}},
        {"check_pmi_XSL_output.xml", {}},
        // Three of its four findings are free edges.
        {"check_y1_XSL_output.xml", {"Over-used edge (G-SH-NM): id=225, nEdgeRef(3)"}},
    };
    const std::string folder = testsupport::SamplesDir() + "/SampleXSLTCheckInstanceFiles/";
    FakeTool tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string output = testsupport::ReadFile(folder + c.file);
        const Outcome result = RunWithOutput(tool, output);
        ASSERT_NE(result.section, nullptr);
        EXPECT_EQ(result.printed, "");
        const auto original = testsupport::XmlFile::FromString(output);
        const auto sections = ChildElements(result.section);
        ASSERT_EQ(sections.size(), 3u);
        EXPECT_EQ(Serialize(sections[0]), Serialize(testsupport::Child(original->root(), "CheckFormat")));
        EXPECT_EQ(Serialize(sections[2]), Serialize(testsupport::Child(original->root(), "CheckSemantic")));
        std::vector<std::string> kept;
        for (const xercesc::DOMNode* child : ChildNodes(sections[1])) {
            ASSERT_EQ(NodeName(child), "Error");
            kept.push_back(TextContent(testsupport::Child(child, "Report")));
        }
        EXPECT_EQ(kept, c.keptQualityReports);
    }
}

// Its CheckLinkedDocument sections bring their own CheckFormat, CheckQuality
// and CheckSemantic, so no section is the only one of its name.
TEST(ValidateXslt, RefusesRealOutputWithLinkedDocumentSections)
{
    FakeTool tool;
    const Outcome result =
        RunWithOutput(tool, testsupport::ReadFile(testsupport::SamplesDir() +
                                                  "/SampleXSLTCheckInstanceFiles/check_car_XSL_output.xml"));
    EXPECT_EQ(result.section, nullptr);
    EXPECT_EQ(result.printed, "Broken output from xsltproc.exe");
}
