// --list-checks and --explain read the built-in docs/checks.md; the page's
// severities and defaults must be those the shipped parameters file gives.
#include "check_catalogue.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "exit_status.h"
#include "test_support.h"

namespace {

using qifvalidate::CatalogueEntry;
using qifvalidate::ChecksDocument;
using qifvalidate::ParseCatalogue;

// The check ids an index row stands for: S11–S15 is five of them.
std::vector<std::string> IdsOf(const std::string& id)
{
    const std::string dash = "\xe2\x80\x93";
    const std::size_t at = id.find(dash);
    if (at == std::string::npos) return {id};
    const std::string first = id.substr(0, at), last = id.substr(at + dash.size());
    std::vector<std::string> ids;
    if (first.size() == last.size() && first.substr(0, first.size() - 1) == last.substr(0, last.size() - 1)) {
        for (char c = first.back(); c <= last.back(); ++c) ids.push_back(first.substr(0, first.size() - 1) + c);
    } else {  // S11–S15
        const std::string prefix = first.substr(0, 1);
        for (int n = std::stoi(first.substr(1)); n <= std::stoi(last.substr(1)); ++n)
            ids.push_back(prefix + std::to_string(n));
    }
    return ids;
}

// Entries "<Kind id="ID">VALUE</Kind>" of the shipped parameters file.
std::map<std::string, std::string> FileEntries(const std::string& kind)
{
    const testsupport::XmlFile file(testsupport::SourceDir() + "/resources/QIFCheck/CheckParameters.xml");
    std::map<std::string, std::string> entries;
    for (const auto* element : testsupport::ChildElements(file.root(), kind))
        entries[testsupport::Attribute(element, "id")] = testsupport::TextContent(element);
    return entries;
}

TEST(CheckCatalogue, EveryCheckOfTheFileIsListedWithItsSeverityAndDefault)
{
    const std::vector<CatalogueEntry> entries = ParseCatalogue(ChecksDocument());
    ASSERT_GT(entries.size(), 50u);
    const auto severities = FileEntries("Severity");
    const auto switches = FileEntries("Check");
    std::map<std::string, const CatalogueEntry*> listed;
    for (const CatalogueEntry& e : entries) {
        EXPECT_FALSE(e.title.empty()) << e.id;
        EXPECT_FALSE(e.body.empty()) << e.id;
        for (const std::string& id : IdsOf(e.id)) listed[id] = &e;
    }
    for (const auto& [id, severity] : severities) {
        const auto found = listed.find(id);
        ASSERT_NE(found, listed.end()) << id << " is not on the page";
        EXPECT_EQ(found->second->severity, severity) << id;
        const auto on = switches.find(id);
        EXPECT_EQ(found->second->byDefault, on == switches.end() || on->second == "true" ? "on" : "off") << id;
    }
    for (const auto& [id, entry] : listed) EXPECT_EQ(severities.count(id), 1u) << id << " has no Severity entry";
}

struct ExplainCase {
    const char* name;
    const char* asked;
    std::vector<std::string> firstLines;  // the heading of each check explained
};
void PrintTo(const ExplainCase& c, std::ostream* os) { *os << c.name; }

class Explain : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(Explain, GivesEveryCheckOfTheNameWithWhatItFindsAndHowToFixIt)
{
    const auto text = qifvalidate::ExplanationText(ParseCatalogue(ChecksDocument()), GetParam().asked);
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> headings;
    for (const std::string& line : clitest::Lines(*text))
        if (!line.empty() && line.front() != ' ') headings.push_back(line);
    EXPECT_EQ(headings, GetParam().firstLines) << *text;
    EXPECT_NE(text->find("  Finds: "), std::string::npos) << *text;
    EXPECT_NE(text->find("  How to fix: "), std::string::npos) << *text;
    EXPECT_NE(text->find("  Parameters: "), std::string::npos) << *text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Explain,
    ::testing::Values(
        ExplainCase{"ById", "F1", {"F1 (F1): Id above idMax"}},
        ExplainCase{"AnyCase", "q10", {"Q10 (G-SH-OU): Vertex on many edges"}},
        ExplainCase{"CodeOfSeveralChecks",
                    "G-SH-FR",
                    {"Q2 (G-SH-FR): Free edge", "X-SH-FR (G-SH-FR): Free edge in a closed shell",
                     "X-ME-FR (G-SH-FR): Open mesh triangle edge"}},
        ExplainCase{"OneOfARange", "S13", {"S11\xe2\x80\x93S15 (S11\xe2\x80\x93S15): Entity in several bodies"}}),
    [](const ::testing::TestParamInfo<ExplainCase>& info) { return std::string(info.param.name); });

TEST(Explain, AnUnknownNameStopsWithTwo)
{
    const clitest::ProcessResult result = clitest::RunQifValidate({"--explain", "G-XX-ZZ"});
    EXPECT_EQ(result.status, qifvalidate::kExitNoReport);
    EXPECT_NE(result.err.find("no rule check has the id or code 'G-XX-ZZ'"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(ListChecks, PrintsOneLinePerCheckOnStandardOutput)
{
    const clitest::ProcessResult result = clitest::RunQifValidate({"--list-checks"});
    EXPECT_EQ(result.status, qifvalidate::kExitClean) << result.err;
    const std::vector<std::string> lines = clitest::Lines(result.out);
    ASSERT_EQ(lines.size(), ParseCatalogue(ChecksDocument()).size() + 1);
    EXPECT_EQ(lines[0].rfind("id ", 0), 0u);
    bool sawOff = false;
    for (const std::string& line : lines)
        if (line.rfind("X-PA-AU ", 0) == 0)
            sawOff = line.find(" info ") != std::string::npos && line.find(" off ") != std::string::npos;
    EXPECT_TRUE(sawOff) << result.out;
}

}  // namespace
