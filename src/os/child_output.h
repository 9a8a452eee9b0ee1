// What running a child under limits means on every platform: the
// deadline, collecting its output within the cap, and the results that
// carry no output. process_posix.cpp and process_windows.cpp start, wait
// for and end the child. Internal to the os layer.
#ifndef ORVEL_OS_CHILD_OUTPUT_H
#define ORVEL_OS_CHILD_OUTPUT_H

#include <chrono>
#include <cstddef>
#include <string>

#include "os/process.h"

namespace QIFValidation::os::child {

using Clock = std::chrono::steady_clock;

// Keeps the deadline arithmetic in range whatever limit the caller asks for;
// far longer than any limit that makes sense for one run.
inline constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365);

// Now plus `timeout`, held between zero and kLongestWait.
Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout);

// Appends within the cap; false when `count` more bytes would pass it. The
// string grows by doubling but never reserves beyond the cap, so that the
// memory held stays about the cap at most.
bool AppendWithinCap(std::string& output, const char* data, std::size_t count, std::size_t cap);

enum class Collected { Complete, TimedOut, TooLarge, SpillFailed };

// The child's output as it arrives: in memory up to the limits'
// heldInMemoryBytes, then in a spill file, and never more than their
// maxOutputBytes in all.
class OutputCollector {
public:
    explicit OutputCollector(const ChildLimits& limits);
    // Collected::Complete when the bytes were taken; TooLarge past the cap;
    // SpillFailed when the spill file could not take them.
    Collected Add(const char* data, std::size_t count);
    // Hands what was collected to `result`, the spill file rewound (or
    // SpillFailed when it cannot be).
    void MoveInto(ChildResult& result);
    int SpillError() const { return spillError_; }

private:
    bool Spill(const char* data, std::size_t count);

    std::size_t cap_;
    std::size_t held_;
    std::string_view folder_;
    std::size_t total_ = 0;
    std::string memory_;
    SpillFile file_;
    int spillError_ = 0;
};

// A result without output that ended at a failed spill, with its reason.
ChildResult SpillFailedWith(int error);

// A result without output: the child did not start, or a limit ended it.
ChildResult Ended(ChildEnd end);

}  // namespace QIFValidation::os::child

#endif
