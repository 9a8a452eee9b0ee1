// The validator's private state: the four paths of its runs.
#ifndef ORVEL_QIF_VALIDATOR_IMPL_H
#define ORVEL_QIF_VALIDATOR_IMPL_H

#include <string>

#include "validator/run.h"

namespace QIFValidation {

class QIFValidatorImpl {
public:
    QIFValidatorImpl(const char* inputFile, const char* reportFile, const char* toolsDir, const char* qifDir);

    // A run of the four paths, with the options the environment sets at
    // the time of the call (validator/environment.h).
    RunRequest Request() const;

    const std::string inputFile;
    const std::string reportFile;
    const std::string toolsDir;
    const std::string qifDir;
};

}  // namespace QIFValidation

#endif
