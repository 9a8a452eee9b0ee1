// A tool with a narrow main() must open the very file it is given.
//   tool_argument_test <narrow_tool.exe> <folder with AB.xml, ＡＢ.xml, 検査\部品.xml> <utf8_narrow_tool.exe>
// The second tool has a UTF-8 active-code-page manifest: it gets every
// name in UTF-8, never a short name, so a name with no short form (a
// volume without short names; here a file that does not exist) still
// reaches it whole.
#include <chrono>
#include <string>

#include "check.h"
#include "os/process.h"

using namespace QIFValidation::os;

namespace {

ChildResult Run(const std::string& tool, const std::string& file)
{
    ChildLimits limits{std::chrono::seconds(60), 1 << 20};
    return RunCollectingStdout(tool, {"--nonet", "--huge", file}, limits);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const std::string dir = std::string(argv[2]) + "\\";
    struct {
        const char* name;
        const char* content;
    } files[] = {
        {"\xEF\xBC\xA1\xEF\xBC\xA2.xml", "<r>fullwidth</r>\n"},  // ＡＢ.xml: best fit would give AB.xml
        {"\xE6\xA4\x9C\xE6\x9F\xBB\\\xE9\x83\xA8\xE5\x93\x81.xml", "<r>cjk</r>\n"},  // 検査\部品.xml: "??\??.xml"
        {"AB.xml", "<r>best-fit</r>\n"},
    };
    for (const std::string tool : {argv[1], argv[3]}) {
        for (const auto& file : files) {
            const ChildResult result = Run(tool, dir + file.name);
            CHECK(result.end == ChildEnd::Exited && result.exitCode == 0, tool + ": " + file.name);
            CHECK_EQ(result.output, file.content);
        }
    }
    // ANSI tool: neither the text nor a short name survives, so the tool is
    // not started. UTF-8 tool: the name reaches it as it is.
    const std::string missing = dir + "\xEF\xBC\xA1\xEF\xBC\xA2-missing.xml";
    const ChildResult refused = Run(argv[1], missing);
    CHECK(refused.end == ChildEnd::NotStarted, "a name without a short form is refused");
    const ChildResult whole = Run(argv[3], missing);
    CHECK(whole.end == ChildEnd::Exited && whole.exitCode == 3, "the UTF-8 tool is started");
    CHECK_EQ(whole.output, "cannot open " + missing);
    return wintest::Failures() == 0 ? 0 : 1;
}
