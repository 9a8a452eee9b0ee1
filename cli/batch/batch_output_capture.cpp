#include "batch_output_capture.h"

#include <cstdio>
#include <iostream>

namespace qifvalidate {

void OutputCapture::FlushStreams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

std::string OutputCapture::Collected(const Stream& stream)
{
    std::string text;
    std::size_t leftOut = 0;
    if (!ReadBack(stream, text, leftOut)) return {};
    if (leftOut > 0) {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += "[" + std::to_string(leftOut) + " more bytes left out]\n";
    }
    return text;
}

void OutputCapture::Finish(std::string& out, std::string& err)
{
    Restore();
    out = Collected(streams_[0]);
    err = Collected(streams_[1]);
}

}  // namespace qifvalidate
