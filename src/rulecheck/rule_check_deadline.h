// The end of the rule-check stage's time limit. The limit covers the whole
// stage: every run of the tool and the turning of its output into the
// report's section, so a host's bound holds however much the tool printed.
#ifndef ORVEL_RULECHECK_RULE_CHECK_DEADLINE_H
#define ORVEL_RULECHECK_RULE_CHECK_DEADLINE_H

#include <algorithm>
#include <chrono>

namespace QIFValidation {

class RuleCheckDeadline {
public:
    using Clock = std::chrono::steady_clock;

    // No end: for callers that bound the work themselves.
    RuleCheckDeadline() = default;
    explicit RuleCheckDeadline(Clock::time_point end) : end_(end) {}
    static RuleCheckDeadline After(std::chrono::milliseconds limit)
    {
        return RuleCheckDeadline(Clock::now() + limit);
    }

    bool Passed() const { return end_ != Clock::time_point::max() && Clock::now() >= end_; }

    // The time left for a run of the tool; at least a millisecond, so that a
    // run started past the end gets the shortest limit and ends as a run
    // that timed out.
    std::chrono::milliseconds Left() const
    {
        if (end_ == Clock::time_point::max()) return std::chrono::milliseconds::max();
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()),
                        std::chrono::milliseconds(1));
    }

private:
    Clock::time_point end_ = Clock::time_point::max();
};

}  // namespace QIFValidation

#endif
