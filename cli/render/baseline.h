// Known findings (--baseline, --write-baseline), so that a CI can fail on
// new findings only. A finding is known by its document, its code and its
// element: the element's path from its nearest element with an id
// ("{2888}" or "{12}/Datums/Datum[2]"), else its whole path. Lines are left
// out: an edit above a finding moves it without making it another one.
#ifndef QIF_VALIDATE_BASELINE_H
#define QIF_VALIDATE_BASELINE_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report_summary.h"

namespace qifvalidate {

// The largest baseline file read; far above a million findings' worth of
// a typical model set, and bounded so that a wrong file cannot exhaust
// memory.
inline constexpr std::size_t kMaxBaselineBytes = 256 * 1024 * 1024;

// The element part of a finding's key, from its Node path.
std::string BaselineElement(const std::string& node);

class Baseline {
public:
    // Reads a file that --write-baseline wrote. Error text (one line) when
    // it cannot be read, is larger than kMaxBaselineBytes or is not one.
    static std::optional<std::string> Read(const std::string& path, Baseline& baseline);
    static std::optional<std::string> Parse(const std::string& text, const std::string& name, Baseline& baseline);

    // Takes out of `summary` each finding the baseline holds (an entry
    // stands for as many findings as it was written for), counting them
    // in summary.knownFindings; the rest stay in their order. `input` is
    // the document as the run names it.
    void Remove(ReportSummary& summary, const std::string& input) const;

    std::size_t Size() const { return entries_; }

private:
    std::map<std::string, std::size_t> counts_;
    std::size_t entries_ = 0;
};

// The baseline entries of one document's findings (`input` as the run
// names it), and the whole file around the entries of every document.
std::string BaselineEntries(const std::string& input, const ReportSummary& summary);
std::string BaselineText(const std::vector<std::string>& entriesPerDocument);

}  // namespace qifvalidate

#endif
