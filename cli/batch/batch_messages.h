// The messages between a batch and its worker processes: a type byte, a
// 64-bit length and that many bytes; the payloads' encoding. Both ends are
// the same program, so numbers travel in the machine's own byte order.
#ifndef QIF_VALIDATE_BATCH_MESSAGES_H
#define QIF_VALIDATE_BATCH_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "batch_job.h"

namespace qifvalidate {

enum : char {
    kSettings = 'S',   // parent, to a worker it started anew: the JobSettings, first
    kJob = 'J',        // parent: validate job number N (Windows: then its input and report paths)
    kDecision = 'D',   // parent: put the report in place (1) or not (0)
    kPrepared = 'T',   // worker: the private report file it is about to write
    kRan = 'R',        // worker: the JobRun, its run's results whole (never the report's bytes)
    kDelivered = 'P',  // worker: nothing, or why the report could not be put in place
};

// The type byte and the length.
inline constexpr std::size_t kMessageHeaderBytes = 9;
// Payloads are read in pieces of this size rather than sized up front: a
// length that is wrong then ends in a failed read, not in one huge
// allocation.
inline constexpr std::size_t kMessagePieceBytes = 64 * 1024;

class Writer {
public:
    void Byte(unsigned char value) { text_ += static_cast<char>(value); }
    void Number(std::uint64_t value) { text_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Real(double value) { text_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Text(const std::string& value)
    {
        Number(value.size());
        text_ += value;
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}
    bool Byte(unsigned char& value)
    {
        if (at_ + 1 > text_.size()) return false;
        value = static_cast<unsigned char>(text_[at_++]);
        return true;
    }
    bool Number(std::uint64_t& value) { return Raw(&value, sizeof value); }
    bool Real(double& value) { return Raw(&value, sizeof value); }
    bool Text(std::string& value)
    {
        std::uint64_t size = 0;
        if (!Number(size) || size > text_.size() - at_) return false;
        value = text_.substr(at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }

private:
    bool Raw(void* out, std::size_t size)
    {
        if (size > text_.size() - at_) return false;
        std::memcpy(out, text_.data() + at_, size);
        at_ += size;
        return true;
    }
    const std::string& text_;
    std::size_t at_ = 0;
};

struct Message {
    char type = 0;
    std::string payload;
};

// The header and payload of one message.
std::string Framed(char type, const std::string& payload);
// The type and the payload's length from a header.
void ReadHeader(const char (&header)[kMessageHeaderBytes], char& type, std::uint64_t& size);

// A run's results (diagnostics, findings, rule-check status, failure,
// times) and its captured output. Decoding refuses a payload that is cut
// short, has bytes left over, or holds a value no run gives.
std::string Encoded(const JobRun& run);
bool Decoded(const std::string& payload, JobRun& run);
// The settings a worker process runs every job with.
std::string Encoded(const JobSettings& settings);
bool Decoded(const std::string& payload, JobSettings& settings);
std::string Number(std::uint64_t value);

}  // namespace qifvalidate

#endif
