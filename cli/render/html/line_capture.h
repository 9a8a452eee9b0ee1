// Keeps the lines of a document that the page shows around diagnostics,
// while the bytes stream past on their way to the XML reader: the document
// is read once.
#ifndef QIF_VALIDATE_HTML_LINE_CAPTURE_H
#define QIF_VALIDATE_HTML_LINE_CAPTURE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace qifvalidate::html {

// A kept line is cut at this many bytes: a QIF point list can be megabytes
// on one line, and the page shows context, not data.
constexpr std::size_t kMaxContextLineBytes = 200;
// All kept lines together; lines past it are left out of the page (with a
// note), so that 10,000 diagnostics cannot blow the page up.
constexpr std::size_t kMaxContextBytes = 4u << 20;
// Ends a kept line that was cut.
constexpr char kCutMark = '\x01';

class LineCapture {
public:
    explicit LineCapture(std::set<std::uint64_t> wanted) : wanted_(std::move(wanted)) {}

    // Line ends as XML counts them: LF, CR LF and a lone CR each end a line.
    void Feed(const char* data, std::size_t size);

    const std::map<std::uint64_t, std::string>& Lines() const { return lines_; }
    bool Cut() const { return cut_; }          // some kept line was cut
    bool Dropped() const { return dropped_; }  // some wanted line was left out
    std::uint64_t LinesSeen() const { return line_; }

private:
    void NewLine();

    std::set<std::uint64_t> wanted_;
    std::map<std::uint64_t, std::string> lines_;
    std::uint64_t line_ = 1;
    bool keeping_ = false;
    bool started_ = false;
    bool afterCr_ = false;
    bool cut_ = false;
    bool dropped_ = false;
    std::size_t total_ = 0;
};

}  // namespace qifvalidate::html

#endif
