// What the two stages found, as values: the schema stage's diagnostics and
// the rule-check stage's findings, in the order the report holds them.
#ifndef ORVEL_RESULTS_RUN_FINDINGS_H
#define ORVEL_RESULTS_RUN_FINDINGS_H

#include <cstdint>
#include <string>
#include <vector>

namespace QIFValidation {

struct Diagnostic {
    enum class Kind { Warning, Error, FatalError };
    Kind kind = Kind::Error;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string message;  // UTF-8, as the parser gave it
    std::string note;     // UTF-8: what is wrong and how to fix it; empty when the library has none
};

// One element below a rule-check section: the stylesheet writes
// <Error line="N" code="C" check="K" severity="S"><Report>text</Report><Node>path</Node></Error>;
// other stylesheets may give no attributes or other elements. Every field is
// UTF-8 and as the report holds it (an absent attribute is empty).
struct Finding {
    enum class Section { Format, Quality, Semantic };
    Section section = Section::Format;
    std::string element;  // the element's name, "Error" for the project's stylesheet
    std::string line;
    std::string code;
    std::string check;
    std::string severity;  // "error", "warning" or "info" as the check set chose it
    std::string text;      // the Report child's text, else the element's
    std::string node;      // the Node child's text; empty without one
    std::string document;  // a linked document's path below the root; empty for the document itself
};

}  // namespace QIFValidation

#endif
