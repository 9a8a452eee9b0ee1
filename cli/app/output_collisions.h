// The extra outputs of one run (--junit, --sarif, --html) checked before
// anything is validated: one that names the input, the report or another
// output would be refused only after the report was written, and exit
// status 2 means that no report was written.
#ifndef QIF_VALIDATE_OUTPUT_COLLISIONS_H
#define QIF_VALIDATE_OUTPUT_COLLISIONS_H

#include <optional>
#include <string>

#include "command_line.h"

namespace qifvalidate {

// The refusal for the first output that is the input, the report or an
// output named before it (the same name, or the same existing file through
// another name); nothing when all of them are apart.
std::optional<std::string> OutputCollision(const RunOptions& options);

}  // namespace qifvalidate

#endif
