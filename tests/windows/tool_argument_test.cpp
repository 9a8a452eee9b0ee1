// A tool with a narrow main() must open the very file it is given.
//   tool_argument_test <narrow_tool.exe> <folder with AB.xml, ＡＢ.xml, 検査\部品.xml>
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
    if (argc != 3) return 2;
    const std::string tool = argv[1];
    const std::string dir = std::string(argv[2]) + "\\";
    struct {
        const char* name;
        const char* content;
    } files[] = {
        {"\xEF\xBC\xA1\xEF\xBC\xA2.xml", "<r>fullwidth</r>\n"},          // ＡＢ.xml: best fit would give AB.xml
        {"\xE6\xA4\x9C\xE6\x9F\xBB\\\xE9\x83\xA8\xE5\x93\x81.xml", "<r>cjk</r>\n"},  // 検査\部品.xml: "??\??.xml"
        {"AB.xml", "<r>best-fit</r>\n"},
    };
    for (const auto& file : files) {
        const ChildResult result = Run(tool, dir + file.name);
        CHECK(result.end == ChildEnd::Exited && result.exitCode == 0, file.name);
        CHECK_EQ(result.output, file.content);
    }
    // Neither the text nor a short name survives: the tool is not started.
    const ChildResult refused = Run(tool, dir + "\xEF\xBC\xA1\xEF\xBC\xA2-missing.xml");
    CHECK(refused.end == ChildEnd::NotStarted, "a name without a short form is refused");
    return wintest::Failures() == 0 ? 0 : 1;
}
