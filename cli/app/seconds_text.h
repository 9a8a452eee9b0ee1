// A time limit as qif-validate's messages write it.
#ifndef QIF_VALIDATE_SECONDS_TEXT_H
#define QIF_VALIDATE_SECONDS_TEXT_H

#include <chrono>
#include <string>

namespace qifvalidate {

// "600 s", "2.5 s", "0.001 s".
std::string SecondsText(std::chrono::milliseconds limit);

}  // namespace qifvalidate

#endif
