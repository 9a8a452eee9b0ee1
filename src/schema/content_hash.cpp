/*
 * Hashes a buffer in 32-byte stripes over four parallel accumulators, merges these into one value,
 * then folds in the size and the remaining bytes in steps of 8, 4 and 1 before a final mix. The
 * constants, rotations and order of steps define the result: changing one gives other hashes, and
 * stored keys would no longer match.
 */
#include "schema/content_hash.h"

#include <cstring>

namespace QIFValidation {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// `bits` must lie between 1 and 63, since a shift by 64 is undefined; the callers here use 1 to
// 31.
std::uint64_t RotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Little-endian whatever the machine, so that a key means the same bytes
// everywhere; a plain load where the machine is little-endian.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || defined(_WIN32)
std::uint64_t Read64(const unsigned char* p)
{
    std::uint64_t value;
    // Copied rather than read through a cast pointer, because `p` may be unaligned.
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint64_t Read32(const unsigned char* p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
#else
std::uint64_t Read64(const unsigned char* p)
{
    std::uint64_t value = 0;
    // Starts at the highest byte, so p[0] ends in the lowest bits.
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

std::uint64_t Read32(const unsigned char* p)
{
    return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[2]) << 16 | std::uint64_t(p[3]) << 24;
}
#endif

std::uint64_t Round(std::uint64_t accumulator, std::uint64_t input)
{
    accumulator += input * kPrime2;
    accumulator = RotateLeft(accumulator, 31);
    return accumulator * kPrime1;
}

std::uint64_t MergeRound(std::uint64_t accumulator, std::uint64_t value)
{
    accumulator ^= Round(0, value);
    return accumulator * kPrime1 + kPrime4;
}

}  // namespace

std::uint64_t ContentHash(const void* data, std::size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    const unsigned char* const end = p + size;
    std::uint64_t hash;
    if (size >= 32) {
        // Formed only when 32 bytes exist; for a shorter input it would point before the buffer.
        const unsigned char* const lastStripe = end - 32;
        std::uint64_t v1 = kPrime1 + kPrime2;
        std::uint64_t v2 = kPrime2;
        std::uint64_t v3 = 0;
        // Unsigned arithmetic wraps modulo 2^64, here and in the sums and products below.
        std::uint64_t v4 = 0 - kPrime1;
        do {
            v1 = Round(v1, Read64(p));
            v2 = Round(v2, Read64(p + 8));
            v3 = Round(v3, Read64(p + 16));
            v4 = Round(v4, Read64(p + 24));
            p += 32;
        } while (p <= lastStripe);
        hash = RotateLeft(v1, 1) + RotateLeft(v2, 7) + RotateLeft(v3, 12) + RotateLeft(v4, 18);
        hash = MergeRound(hash, v1);
        hash = MergeRound(hash, v2);
        hash = MergeRound(hash, v3);
        hash = MergeRound(hash, v4);
    } else {
        hash = kPrime5;
    }
    // From here short and long inputs share one path, with fewer than 32 bytes left. For 70 bytes,
    // two stripes leave 6: no 8-byte step, one 4-byte step and two single bytes.
    hash += static_cast<std::uint64_t>(size);
    for (; end - p >= 8; p += 8) {
        hash ^= Round(0, Read64(p));
        hash = RotateLeft(hash, 27) * kPrime1 + kPrime4;
    }
    if (end - p >= 4) {
        hash ^= Read32(p) * kPrime1;
        hash = RotateLeft(hash, 23) * kPrime2 + kPrime3;
        p += 4;
    }
    for (; p < end; ++p) {
        hash ^= *p * kPrime5;
        hash = RotateLeft(hash, 11) * kPrime1;
    }
    // The shifts carry high bits down, which multiplication alone moves only upwards.
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

}  // namespace QIFValidation
