#include <gtest/gtest.h>

#include "line_capture.h"

using namespace qifvalidate::html;

TEST(HtmlLineCapture, CountsLinesAsXmlDoes)
{
    LineCapture lines({1, 2, 3, 4, 5});
    // LF, CR LF split across two blocks, lone CR.
    const std::string a = "one\ntwo\r", b = "\nthree\rfour\n";
    lines.Feed(a.data(), a.size());
    lines.Feed(b.data(), b.size());
    const auto& kept = lines.Lines();
    EXPECT_EQ(kept.at(1), "one");
    EXPECT_EQ(kept.at(2), "two");
    EXPECT_EQ(kept.at(3), "three");
    EXPECT_EQ(kept.at(4), "four");
    EXPECT_EQ(kept.at(5), "");
    EXPECT_FALSE(lines.Cut());
}

TEST(HtmlLineCapture, LongLinesAreCutAtTheLimit)
{
    LineCapture lines({1, 2});
    const std::string text =
        std::string(kMaxContextLineBytes, 'a') + "\n" + std::string(kMaxContextLineBytes + 1, 'b');
    lines.Feed(text.data(), text.size());
    EXPECT_EQ(lines.Lines().at(1), std::string(kMaxContextLineBytes, 'a'));
    EXPECT_EQ(lines.Lines().at(2), std::string(kMaxContextLineBytes, 'b') + kCutMark);
    EXPECT_TRUE(lines.Cut());
}

TEST(HtmlLineCapture, StopsKeepingAtTheTotalLimit)
{
    // As many full-length lines as the total holds; the second line past them must be dropped.
    const std::size_t fit = kMaxContextBytes / kMaxContextLineBytes;
    std::set<std::uint64_t> wanted;
    for (std::uint64_t i = 1; i <= fit + 2; ++i) wanted.insert(i);
    LineCapture lines(wanted);
    const std::string line = std::string(kMaxContextLineBytes, 'x') + "\n";
    for (std::size_t i = 0; i < fit + 2; ++i) lines.Feed(line.data(), line.size());
    EXPECT_TRUE(lines.Lines().count(fit));
    EXPECT_FALSE(lines.Lines().count(fit + 2));
    EXPECT_TRUE(lines.Dropped());
}
