/*
 * Turns job results and numbers into byte strings and back, and puts a type and length in front of
 * each message.
 */
#include "batch_messages.h"

#include <cstring>

namespace qifvalidate {

std::string Framed(char type, const std::string& payload)
{
    char header[kMessageHeaderBytes];
    header[0] = type;
    const std::uint64_t size = payload.size();
    // The length starts at offset 1, which is unaligned, hence memcpy. A 5-byte payload makes a
    // 14-byte message.
    std::memcpy(header + 1, &size, sizeof size);
    return std::string(header, sizeof header) + payload;
}

void ReadHeader(const char (&header)[kMessageHeaderBytes], char& type, std::uint64_t& size)
{
    type = header[0];
    std::memcpy(&size, header + 1, sizeof size);
}

std::string Encoded(const JobRun& run)
{
    Writer out;
    out.Byte(run.written ? 1 : 0);
    out.Real(run.seconds);
    out.Text(run.reportBytes);
    out.Text(run.failure);
    out.Text(run.libraryOutput);
    out.Text(run.toolOutput);
    return out.str();
}

bool Decoded(const std::string& payload, JobRun& run)
{
    // Fields must be read in the order Encoded writes them. On false, run may already be partly
    // filled.
    Reader in(payload);
    unsigned char written = 0;
    if (!in.Byte(written) || !in.Real(run.seconds) || !in.Text(run.reportBytes) || !in.Text(run.failure) ||
        !in.Text(run.libraryOutput) || !in.Text(run.toolOutput))
        return false;
    run.written = written != 0;
    return true;
}

std::string Number(std::uint64_t value)
{
    Writer out;
    out.Number(value);
    return out.str();
}

}  // namespace qifvalidate
