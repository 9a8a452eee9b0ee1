#include "os/unique_name.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "os/process.h"

namespace QIFValidation::os {

std::string UniqueNamePart()
{
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(CurrentProcessId()) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (++counter << 48);
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    for (int i = 0; i < 10; ++i) {
        part += kAlphabet[x % 36];
        x /= 36;
    }
    return part;
}

std::string TemporaryReportName()
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return ".qif-report.tmp-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL);
}

}  // namespace QIFValidation::os
