// One validation through the library's public class, as a host runs it.
#ifndef QIF_VALIDATE_RUN_VALIDATOR_H
#define QIF_VALIDATE_RUN_VALIDATOR_H

#include <string>

namespace qifvalidate {

// Constructs the validator with the four paths and runs it once. True when
// the report was written. The library catches its own exceptions; should
// one pass all the same, it ends this run without a report (its message in
// `failure`), never the program.
bool RunValidator(const std::string& inputFile, const std::string& reportFile, const std::string& toolsDir,
                  const std::string& qifDir, std::string& failure);

}  // namespace qifvalidate

#endif
