#include <algorithm>

#include "os/child_output.h"

namespace QIFValidation::os::child {

Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout)
{
    return Clock::now() + std::clamp(timeout, std::chrono::milliseconds::zero(), kLongestWait);
}

bool AppendWithinCap(std::string& output, const char* data, std::size_t count, std::size_t cap)
{
    if (count > cap - output.size()) return false;
    const std::size_t needed = output.size() + count;
    if (needed > output.capacity()) output.reserve(std::min(cap, std::max(needed, output.capacity() * 2)));
    output.append(data, count);
    return true;
}

ChildResult Ended(ChildEnd end)
{
    ChildResult result;
    result.end = end;
    return result;
}

}  // namespace QIFValidation::os::child
