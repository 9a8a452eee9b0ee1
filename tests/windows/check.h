// The few checks the Windows test programs need: GoogleTest does not build
// for Windows yet. Each failed check prints where and what, and the program
// returns non-zero at the end.
#ifndef ORVEL_TESTS_WINDOWS_CHECK_H
#define ORVEL_TESTS_WINDOWS_CHECK_H

#include <cstdio>
#include <string>

namespace wintest {

inline int& Failures()
{
    static int failures = 0;
    return failures;
}

inline void Check(bool ok, const char* what, const std::string& detail, int line)
{
    if (ok) return;
    ++Failures();
    std::printf("line %d: %s failed: %s\n", line, what, detail.c_str());
}

}  // namespace wintest

#define CHECK(condition, detail) wintest::Check((condition), #condition, (detail), __LINE__)
#define CHECK_EQ(actual, expected)                                                                                \
    wintest::Check((actual) == (expected), #actual " == " #expected,                                              \
                   std::string("got '") + (actual) + "', expected '" + (expected) + "'", __LINE__)

#endif
