// Collecting what a validation prints, so that each message can be put
// with the document it is about: with several documents validated at once,
// the library's messages (some without a line break) and the rule-check
// tool's would otherwise run into each other on a shared terminal.
#ifndef QIF_VALIDATE_BATCH_OUTPUT_CAPTURE_H
#define QIF_VALIDATE_BATCH_OUTPUT_CAPTURE_H

#include <cstddef>
#include <string>

namespace qifvalidate {

// How much of each stream one validation keeps. The library's messages are
// a line or two, and the tool's a few lines per broken document; a flood
// beyond this is cut, with a line saying how much was left out, so that
// one document cannot fill the parent's memory.
inline constexpr std::size_t kMaxCapturedBytes = 64 * 1024;

// Points standard output and standard error (descriptors 1 and 2, so child
// processes too; Windows: also the standard handles) at private unnamed
// files (Windows: removed when closed) while it lives. When those cannot
// be made the streams are left alone, and nothing is lost.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Puts the streams back and gives what was printed, each at most
    // kMaxCapturedBytes plus the line about the rest.
    void Finish(std::string& out, std::string& err);

private:
    struct Stream {
        int fd = -1;     // 1 or 2
        int saved = -1;  // the original, while captured
        int file = -1;   // the private file
        // Windows: the private file's own handle (child processes get the
        // standard handles, set to it while captured).
        void* fileHandle = nullptr;
    };
    void Restore();
    static void FlushStreams();
    static std::string Collected(const Stream& stream);
    // The platform's part of Collected: at most kMaxCapturedBytes of the
    // private file, as lines ending in LF, and how many bytes were past
    // that. False when the stream was not captured or cannot be read.
    static bool ReadBack(const Stream& stream, std::string& text, std::size_t& leftOut);

    Stream streams_[2];
    bool restored_ = false;
};

}  // namespace qifvalidate

#endif
