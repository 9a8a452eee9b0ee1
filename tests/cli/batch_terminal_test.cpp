// The batch's lines on the terminal, rendered from the results.
#include <gtest/gtest.h>

#include "batch_model_fixture.h"
#include "batch_terminal.h"
#include "cli_test_support.h"
#include "exit_status.h"

namespace {

using namespace qifvalidate;

TEST(BatchTerminal, ClosingLinePerOutcome)
{
    const RunResults results = batchtest::EveryOutcome();
    EXPECT_EQ(FileBlock(results.files[0], false), "models/ok.qif: valid; report out/models/ok.qif.xml\n");
    EXPECT_EQ(FileBlock(results.files[0], true), "");
    EXPECT_EQ(clitest::Lines(FileBlock(results.files[1], true)).back(),
              "models/edges.qif: valid against the QIF schema; 2 rule-check findings; report "
              "out/models/edges.qif.xml");
    // The name's control character arrives as '?'.
    const std::string shown = "we<ird>&\"'?\xFF]]>.qif";
    EXPECT_EQ(clitest::Lines(FileBlock(results.files[2], false)).back(),
              shown + ": fails to validate: 1 schema error, 1 fatal error; 1 rule-check finding; report out/" +
                  shown + ".xml");
    const std::vector<std::string> failed = clitest::Lines(FileBlock(results.files[3], true));
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0].rfind("/abs/broken model.qif: parser error : ", 0), 0u);
    EXPECT_EQ(failed[2],
              "/abs/broken model.qif: failed to run: no report written: the rule-check tool printed nothing");
}

TEST(BatchTerminal, SchemaErrorsAreShownWithTheirPlace)
{
    const std::string block = FileBlock(batchtest::EveryOutcome().files[2], false);
    EXPECT_NE(block.find("we<ird>&\"'?\xFF]]>.qif:24:54: error: value 'MAYBE' not in enumeration\n"),
              std::string::npos);
    // Neither raw control byte may appear anywhere in the block, in the message text as little as
    // in the name.
    EXPECT_EQ(block.find('\x01'), std::string::npos);
    EXPECT_EQ(block.find('\x02'), std::string::npos);
}

TEST(BatchTerminal, ClosingTableCountsEveryOutcome)
{
    EXPECT_EQ(ClosingTable(batchtest::EveryOutcome(), "out"),
              "files  valid  valid with findings  fails to validate  failed to run\n"
              "    4      1                    1                  1              1\n"
              "reports in out; 4 files in 1.5 s\n");
    EXPECT_EQ(ExitStatusOf(batchtest::EveryOutcome()), kExitNoReport);
    RunResults fine;
    fine.files = {batchtest::Valid("a.qif"), batchtest::Findings("b.qif")};
    EXPECT_EQ(ExitStatusOf(fine), kExitProblems);
    fine.files.pop_back();
    EXPECT_EQ(ExitStatusOf(fine), kExitClean);
}

TEST(BatchTerminal, ProgressLineIsCutToTheTerminal)
{
    Progress progress;
    progress.done = 12;
    progress.total = 58;
    progress.problems = 3;
    progress.seconds = 4.25;
    progress.current = "Results/caf\xC3\xA9.QIF";
    progress.othersRunning = 5;
    EXPECT_EQ(ProgressLine(progress, 200), "[12/58] 3 with problems, 4.2 s: Results/caf\xC3\xA9.QIF (+5 more)");
    // Columns, not bytes: the two-byte character counts once.
    EXPECT_EQ(ProgressLine(progress, 44), "[12/58] 3 with problems, 4.2 s: Results/caf\xC3\xA9");
    // The text up to "caf" fills exactly 43 columns and the accented letter is the 44th. A width
    // of 43 must therefore drop both of its bytes, never leave half a character.
    EXPECT_EQ(ProgressLine(progress, 43), "[12/58] 3 with problems, 4.2 s: Results/caf");
}

// A file name may hold line breaks. Each outcome's block must stay the
// lines of that one document: a name that reads like a verdict and the
// closing table must not start lines of its own.
TEST(BatchTerminal, LineBreaksInANameCannotForgeLines)
{
    const std::string forged = "x\nfake.qif: valid; report out/fake.qif.xml\r\nfiles  valid\n    9      9\r.qif";
    const std::string shown = "x?fake.qif: valid; report out/fake.qif.xml??files  valid?    9      9?.qif";
    struct Case {
        const char* outcome;
        FileResult file;
        std::size_t lines;
    };
    FileResult findings = batchtest::Findings(forged);
    findings.summary->findings.pop_back();  // its text holds a line break of its own
    findings.summary->semanticFindings = 0;
    FileResult failed = batchtest::Valid(forged);
    failed.summary.reset();
    failed.failure = "cannot read '" + forged + "'";
    const Case cases[] = {
        {"valid", batchtest::Valid(forged), 1},
        {"with findings", findings, 2},
        {"failed to run", failed, 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = clitest::Lines(FileBlock(c.file, false));
        EXPECT_EQ(lines.size(), c.lines) << c.outcome << ": " << FileBlock(c.file, false);
        for (const std::string& line : lines) {
            EXPECT_EQ(line.rfind(shown + ":", 0), 0u) << c.outcome << ": " << line;
            EXPECT_EQ(line.find('\r'), std::string::npos) << c.outcome;
        }
    }
    EXPECT_EQ(clitest::Lines(ClosingTable(batchtest::EveryOutcome(), "out\nfiles")).back(),
              "reports in out?files; 4 files in 1.5 s");
    Progress progress;
    progress.current = forged;
    EXPECT_EQ(ProgressLine(progress, 500).find_first_of("\r\n"), std::string::npos);
}

}  // namespace
