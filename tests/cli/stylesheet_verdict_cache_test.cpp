// The remembered verdict that the rule-check stylesheet compiled: any
// change to the set or the tool makes the tool run again, a set that could
// read files elsewhere is never remembered, and a broken set is reported
// whatever was remembered before.
#include "stylesheet_verdict_cache.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "process_state.h"
#include "resource_check.h"
#include "stylesheet_check.h"

namespace {

namespace fs = std::filesystem;
using qifvalidate::HasCompiledVerdict;
using qifvalidate::StoreCompiledVerdict;
using qifvalidate::StylesheetSetKey;
using testsupport::TempDir;
using testsupport::WriteFile;

// A qif dir with a copy of the project's stylesheet set.
struct CopiedSet {
    TempDir temp;
    std::string qifDir = temp / "qif";
    std::string folder = qifDir + "/QIFCheck";
    std::string stylesheet = folder + "/Check.xsl";
    CopiedSet()
    {
        fs::create_directories(fs::u8path(folder));
        for (const auto& entry :
             fs::directory_iterator(fs::u8path(testsupport::SourceDir() + "/resources/QIFCheck")))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::u8path(folder) / entry.path().filename());
    }
};

TEST(StylesheetVerdictCache, AnyChangeToTheSetOrTheToolIsAnotherKey)
{
    struct Case {
        const char* name;
        std::function<void(const CopiedSet&)> change;
        std::string tool;
    };
    const std::string tool = testsupport::RealXsltproc();
    const std::vector<Case> cases = {
        {"an included file edited",
         [](const CopiedSet& s) { WriteFile(s.folder + "/CheckQuality.xsl", "<xsl:stylesheet/>"); }, tool},
        {"a file added", [](const CopiedSet& s) { WriteFile(s.folder + "/Extra.xsl", "x"); }, tool},
        {"a file removed", [](const CopiedSet& s) { fs::remove(fs::u8path(s.folder + "/CheckLinked.xsl")); },
         tool},
        {"the parameters edited",
         [](const CopiedSet& s) { WriteFile(s.folder + "/CheckParameters.xml", "<CheckParameters/>"); }, tool},
        {"another tool", [](const CopiedSet&) {}, "/bin/sh"},
    };
    for (const Case& c : cases) {
        CopiedSet set;
        const auto before = StylesheetSetKey(tool, set.stylesheet);
        ASSERT_TRUE(before) << c.name;
        StoreCompiledVerdict(set.temp / "cache", *before);
        ASSERT_TRUE(HasCompiledVerdict(set.temp / "cache", *before)) << c.name;
        c.change(set);
        const auto after = StylesheetSetKey(c.tool, set.stylesheet);
        if (after) {
            EXPECT_NE(*after, *before) << c.name;
            EXPECT_FALSE(HasCompiledVerdict(set.temp / "cache", *after)) << c.name;
        }
    }
}

// Sets whose compiling could read a file outside the folder, or that hold
// a folder, are never remembered.
TEST(StylesheetVerdictCache, SetsThatCouldReadOtherFilesHaveNoKey)
{
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"an include of another folder", "<xsl:include href=\"../Other.xsl\"/>"},
        {"an include by URL", "<xsl:include href=\"file:///etc/Other.xsl\"/>"},
        {"an include of a missing file", "<xsl:include href='Missing.xsl'/>"},
        {"a DOCTYPE", "<!DOCTYPE x [<!ENTITY e SYSTEM \"x\">]>"},
        {"an href without quotes", "<xsl:include href=Other.xsl/>"},
    };
    for (const auto& [name, text] : cases) {
        CopiedSet set;
        WriteFile(set.folder + "/Added.xsl", text);
        EXPECT_EQ(StylesheetSetKey(testsupport::RealXsltproc(), set.stylesheet), std::nullopt) << name;
    }
    CopiedSet withFolder;
    fs::create_directories(fs::u8path(withFolder.folder + "/sub"));
    EXPECT_EQ(StylesheetSetKey(testsupport::RealXsltproc(), withFolder.stylesheet), std::nullopt);
}

#if !defined(_WIN32)
// Through the check itself: the sound set's verdict is stored, and the
// same set broken afterwards is reported, not passed on the stored verdict.
TEST(StylesheetVerdictCache, ABrokenSetIsReportedAfterTheSoundOneWasRemembered)
{
    if (!testsupport::PathExists(testsupport::RealXsltproc())) GTEST_SKIP() << "xsltproc is not installed";
    CopiedSet set;
    const std::string cache = set.temp / "cache";
    const testsupport::ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache.c_str());
    const auto limit = std::chrono::seconds(60);
    EXPECT_EQ(qifvalidate::CheckStylesheet(set.qifDir, testsupport::RealToolsDir(), limit), std::nullopt);
    const auto key = StylesheetSetKey(testsupport::RealXsltproc(), set.stylesheet);
    ASSERT_TRUE(key);
    EXPECT_TRUE(HasCompiledVerdict(cache + "/orvel-qif", *key));
    EXPECT_EQ(qifvalidate::CheckStylesheet(set.qifDir, testsupport::RealToolsDir(), limit), std::nullopt);

    WriteFile(set.folder + "/CheckLib.xsl", "<xsl:stylesheet");
    const auto problem = qifvalidate::CheckStylesheet(set.qifDir, testsupport::RealToolsDir(), limit);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("does not compile"), std::string::npos) << *problem;
}
#endif

}  // namespace
