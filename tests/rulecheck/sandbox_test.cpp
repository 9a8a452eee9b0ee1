// The rule-check tool's sandbox with the real xsltproc: hostile stylesheets
// of the tests' own (never shipped) try to read, write and connect beyond
// what one run may; the project's own checks give the same sections as an
// unconfined run on every sample.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/process.h"
#include "os/sandbox.h"
#include "rulecheck/rule_check_sandbox.h"
#include "rulecheck_test_support.h"
#include "test_support.h"

using QIFValidation::ConfineRuleCheckRun;
using QIFValidation::RuleCheckReads;
using QIFValidation::SandboxMode;
using testsupport::PathExists;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

constexpr char kSecret[] = "SECRET-7c1f";

#define ORVEL_SKIP_WITHOUT_LANDLOCK()                                                                             \
    do {                                                                                                          \
        ORVEL_SKIP_ON_WINDOWS("Landlock confines reads on Linux only; docs/security.md tells Windows");           \
        if (!QIFValidation::os::SandboxAvailable())                                                               \
            GTEST_SKIP() << "this kernel (see uname -r) has no Landlock: nothing to confine with";                \
    } while (false)

// The files of one run: its stylesheet folder, its document and one vetted
// linked document, and beside them what the run must not reach.
class HostileRun {
public:
    HostileRun()
    {
        std::filesystem::create_directories(temp_ / "secret");
        std::filesystem::create_directories(temp_ / "docs");
        std::filesystem::create_directories(temp_ / "QIFCheck");
        std::filesystem::create_directories(temp_ / "written");
        WriteFile(Secret(), std::string("<secret>") + kSecret + "</secret>");
        WriteFile(Document(), "<doc>own text</doc>");
        WriteFile(Linked(), "<linked>vetted text</linked>");
        // Beside the document, but on no run's list.
        WriteFile(temp_ / "docs/unvetted.xml", std::string("<other>") + kSecret + "</other>");
        // Vetted in the test's story, yet naming the secret by an entity.
        WriteFile(temp_ / "docs/entity.xml",
                  "<!DOCTYPE e [<!ENTITY s SYSTEM \"file://" + Secret() + "\">]><e>&s;</e>");
        WriteFile(temp_ / "QIFCheck/included.xsl",
                  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                  "<xsl:template name=\"own\"><xsl:value-of select=\"/doc\"/></xsl:template></xsl:stylesheet>");
    }

    std::string Secret() const { return temp_ / "secret/secret.xml"; }
    std::string Document() const { return temp_ / "docs/doc.xml"; }
    std::string Linked() const { return temp_ / "docs/linked.xml"; }
    std::string Path(const std::string& name) const { return temp_ / name; }

    // Runs the stylesheet whose template body is `body`, confined or not.
    // Neither --nonet nor --nowrite: the sandbox must stop what they would.
    // The listener never answers: a tool that reached it waits until
    // `limit`.
    QIFValidation::os::ChildResult Run(const std::string& body, bool confined,
                                       std::chrono::milliseconds limit = std::chrono::seconds(60)) const
    {
        const std::string stylesheet = temp_ / "QIFCheck/Check.xsl";
        WriteFile(stylesheet, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                              "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                              "<xsl:include href=\"included.xsl\"/>"
                              "<xsl:template match=\"/\"><out>" +
                                  body + "</out></xsl:template></xsl:stylesheet>");
        QIFValidation::os::ToolSandbox sandbox;
        QIFValidation::os::ChildLimits limits{limit, 1 << 20};
        if (confined) {
            const RuleCheckReads reads{testsupport::RealXsltproc(), temp_ / "QIFCheck", Document(), {Linked()}};
            EXPECT_EQ(ConfineRuleCheckRun(sandbox, reads, SandboxMode::Required), u"");
            limits.sandbox = &sandbox;
        }
        return QIFValidation::os::RunCollectingStdout(testsupport::RealXsltproc(), {stylesheet, Document()},
                                                      limits);
    }

private:
    TempDir temp_;
};

struct Attempt {
    const char* name;
    std::string body;  // of the stylesheet's template; $ROOT is the run's folder
    enum { Reads, Writes, Connects } kind;
};

std::string WithRoot(std::string text, const std::string& root)
{
    for (std::size_t at; (at = text.find("$ROOT")) != std::string::npos;) text.replace(at, 5, root);
    return text;
}

}  // namespace

// Each attempt succeeds without the sandbox (so the case reaches what it
// aims at) and fails inside it.
TEST(RuleCheckSandbox, StopsWhatAStylesheetReachesBeyondTheRun)
{
    ORVEL_SKIP_WITHOUT_LANDLOCK();
    testsupport::LoopbackListener listener;
    const Attempt attempts[] = {
        {"a file outside every allowed path", "<xsl:copy-of select=\"document('$ROOT/secret/secret.xml')\"/>",
         Attempt::Reads},
        {"a linked file beside the document that was not vetted",
         "<xsl:copy-of select=\"document('$ROOT/docs/unvetted.xml')\"/>", Attempt::Reads},
        {"an entity of a vetted linked file", "<xsl:copy-of select=\"document('$ROOT/docs/entity.xml')\"/>",
         Attempt::Reads},
        {"a file written by exsl:document",
         "<exsl:document href=\"$ROOT/written/out.xml\"><w>written</w></exsl:document>", Attempt::Writes},
        {"a folder made for exsl:document",
         "<exsl:document href=\"$ROOT/written/made/out.xml\"><w>written</w></exsl:document>", Attempt::Writes},
        {"a local listener", "<xsl:copy-of select=\"document('" + listener.Url("x.xml") + "')\"/>",
         Attempt::Connects},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        HostileRun run;
        const std::string body = WithRoot(attempt.body, run.Path(""));
        const std::string written =
            attempt.body.find("made") != std::string::npos ? "written/made/out.xml" : "written/out.xml";
        const std::chrono::milliseconds limit =
            attempt.kind == Attempt::Connects ? std::chrono::seconds(1) : std::chrono::seconds(60);
        const auto open = run.Run(body, false, limit);
        const auto confined = run.Run(body, true, limit);
        switch (attempt.kind) {
        case Attempt::Reads:
            EXPECT_NE(open.output.find(kSecret), std::string::npos) << open.output;
            EXPECT_EQ(confined.output.find(kSecret), std::string::npos) << confined.output;
            break;
        case Attempt::Writes:
            // The confined run goes second: a file there is its own.
            EXPECT_TRUE(PathExists(run.Path(written)));
            std::filesystem::remove_all(run.Path("written"));
            std::filesystem::create_directories(run.Path("written"));
            run.Run(body, true);
            EXPECT_FALSE(PathExists(run.Path(written)));
            break;
        case Attempt::Connects:
            // The listener hears of the open run; the confined one, which
            // ran after it, may not reach it.
            EXPECT_TRUE(listener.WasContacted());
            run.Run(body, true, limit);
            EXPECT_FALSE(listener.WasContacted());
            break;
        }
    }
}

// What a run may read stays readable: the stylesheet folder (an included
// sheet), the document and the vetted linked document.
TEST(RuleCheckSandbox, LeavesTheRunItsOwnFiles)
{
    ORVEL_SKIP_WITHOUT_LANDLOCK();
    HostileRun run;
    const auto confined = run.Run(
        "<xsl:call-template name=\"own\"/>|<xsl:value-of select=\"document('" + run.Linked() + "')\"/>", true);
    EXPECT_EQ(confined.end, QIFValidation::os::ChildEnd::Exited);
    EXPECT_EQ(confined.exitCode, 0);
    EXPECT_NE(confined.output.find("<out>own text|vetted text</out>"), std::string::npos) << confined.output;
}

// The limits, as the confined program sees them (dash's ulimit: address
// space in KiB, file size in 512-byte blocks).
TEST(RuleCheckSandbox, StartsTheProgramUnderItsLimits)
{
    ORVEL_SKIP_WITHOUT_LANDLOCK();
    QIFValidation::os::ToolSandbox sandbox;
    ASSERT_TRUE(sandbox.Prepare("/bin/sh", {}));
    QIFValidation::os::ChildLimits limits{std::chrono::seconds(60), 1 << 20};
    limits.sandbox = &sandbox;
    const auto result =
        QIFValidation::os::RunCollectingStdout("/bin/sh", {"-c", "ulimit -v; ulimit -f; ulimit -n"}, limits);
    const std::string expected = std::to_string(QIFValidation::os::kSandboxAddressSpaceBytes / 1024) + "\n" +
                                 std::to_string(QIFValidation::os::kSandboxFileSizeBytes / 512) + "\n" +
                                 std::to_string(QIFValidation::os::kSandboxOpenFiles) + "\n";
    EXPECT_EQ(result.output, expected);
}

// The project's own checks, confined, give what they give unconfined.
TEST(RuleCheckSandbox, GivesEverySampleTheSectionOfAnUnconfinedRun)
{
    ORVEL_SKIP_WITHOUT_LANDLOCK();
    const auto documents = testsupport::SampleDocuments();
    ASSERT_FALSE(documents.empty());
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        ::setenv(QIFValidation::kSandboxVariable, "require", 1);
        rulechecktest::StepHarness confined(document, testsupport::RealToolsDir(), testsupport::ResourcesDir());
        const auto confinedRun = confined.Run();
        ::setenv(QIFValidation::kSandboxVariable, "off", 1);
        rulechecktest::StepHarness open(document, testsupport::RealToolsDir(), testsupport::ResourcesDir());
        const auto openRun = open.Run();
        ASSERT_NE(confinedRun.section, nullptr) << confinedRun.printed;
        ASSERT_NE(openRun.section, nullptr) << openRun.printed;
        EXPECT_EQ(rulechecktest::Serialize(confinedRun.section), rulechecktest::Serialize(openRun.section));
    }
    ::unsetenv(QIFValidation::kSandboxVariable);
}

#if defined(_WIN32)
// Windows: the tool starts with the sandbox's restricted low-integrity
// token and does its work (Wine accepts the token but does not enforce
// integrity levels, so what low integrity stops is not tested here).
TEST(RuleCheckSandbox, StartsTheToolWithTheConfinedToken)
{
    if (!PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc.exe is not built";
    ASSERT_TRUE(QIFValidation::os::SandboxAvailable());
    HostileRun run;
    QIFValidation::os::ToolSandbox sandbox;
    ASSERT_TRUE(sandbox.Prepare(testsupport::RealXsltproc(), {}));
    const std::string stylesheet = run.Path("QIFCheck/Check.xsl");
    WriteFile(
        stylesheet,
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><out><xsl:value-of select=\"/doc\"/></out></xsl:template></xsl:stylesheet>");
    QIFValidation::os::ChildLimits limits{std::chrono::seconds(60), 1 << 20};
    limits.sandbox = &sandbox;
    const auto result =
        QIFValidation::os::RunCollectingStdout(testsupport::RealXsltproc(), {stylesheet, run.Document()}, limits);
    EXPECT_EQ(result.end, QIFValidation::os::ChildEnd::Exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("<out>own text</out>"), std::string::npos) << result.output;
}
#endif
