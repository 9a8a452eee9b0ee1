#include "line_capture.h"

namespace qifvalidate::html {

void LineCapture::NewLine()
{
    keeping_ = false;
    if (wanted_.count(line_) == 0) return;
    if (total_ >= kMaxContextBytes) {
        dropped_ = true;
        return;
    }
    keeping_ = true;
    lines_[line_];
}

void LineCapture::Feed(const char* data, std::size_t size)
{
    if (!started_) {
        started_ = true;
        NewLine();
    }
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n' && afterCr_) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = c == '\r';
        if (c == '\n' || c == '\r') {
            ++line_;
            NewLine();
            continue;
        }
        if (!keeping_) continue;
        std::string& text = lines_[line_];
        if (text.size() < kMaxContextLineBytes && total_ < kMaxContextBytes) {
            text += c;
            ++total_;
        } else {
            cut_ = true;
            // A trailing SOH marks the line as cut for the page; the
            // document's own control characters never survive escaping.
            text += kCutMark;
            keeping_ = false;
        }
    }
}

}  // namespace qifvalidate::html
