#include <algorithm>
#include <cerrno>
#include <utility>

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

OutputCollector::OutputCollector(const ChildLimits& limits)
    : cap_(limits.maxOutputBytes), held_(std::min(limits.heldInMemoryBytes, limits.maxOutputBytes)),
      folder_(limits.spillFolder)
{}

Collected OutputCollector::Add(const char* data, std::size_t count)
{
    if (count > cap_ - total_) return Collected::TooLarge;
    total_ += count;
    if (file_ || total_ > held_) return Spill(data, count) ? Collected::Complete : Collected::SpillFailed;
    AppendWithinCap(memory_, data, count, held_);
    return Collected::Complete;
}

bool OutputCollector::Spill(const char* data, std::size_t count)
{
    if (!file_) {
        file_ = SpillFile::Create(std::string(folder_), spillError_);
        // A folder that takes no file of ours (a report to /dev/stdout
        // names /dev) leaves the system's temporary folder; the reason
        // given stays the first folder's.
        int ignored = 0;
        if (!file_ && !folder_.empty()) file_ = SpillFile::Create("", ignored);
        if (!file_) return false;
        // What memory held goes first; then the memory goes.
        if (!file_.Write(memory_.data(), memory_.size(), spillError_)) return false;
        std::string().swap(memory_);
    }
    return file_.Write(data, count, spillError_);
}

void OutputCollector::MoveInto(ChildResult& result)
{
    if (file_ && !file_.Rewind()) {
        result = SpillFailedWith(errno ? errno : EIO);
        return;
    }
    result.output = std::move(memory_);
    result.spilled = std::move(file_);
}

ChildResult SpillFailedWith(int error)
{
    ChildResult result = Ended(ChildEnd::SpillFailed);
    result.spillError = error;
    return result;
}

ChildResult Ended(ChildEnd end)
{
    ChildResult result;
    result.end = end;
    return result;
}

}  // namespace QIFValidation::os::child
