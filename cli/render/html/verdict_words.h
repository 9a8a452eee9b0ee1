// The words of a document's verdict, the same in the terminal's lines and
// batch table, the HTML page's heading and the batch index: a schema-valid
// document with findings is valid with findings, never one that fails to
// validate; one the rule checks were not run on is not checked, never
// valid.
#ifndef QIF_VALIDATE_VERDICT_WORDS_H
#define QIF_VALIDATE_VERDICT_WORDS_H

#include <cstddef>

namespace qifvalidate {

inline constexpr char kNotCheckedWords[] = "not checked";

inline const char* VerdictWords(std::size_t schemaErrors, std::size_t fatalErrors, std::size_t findings,
                                bool checked = true)
{
    if (schemaErrors != 0 || fatalErrors != 0) return "fails to validate";
    if (!checked) return kNotCheckedWords;
    return findings != 0 ? "valid with findings" : "valid";
}

}  // namespace qifvalidate

#endif
