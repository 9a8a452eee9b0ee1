// Whether the rule checks ran on the document, as the stage that decided
// it tells it: a document the tool may not be given (one the schema stage
// could not read to its end, XML 1.1, one that names other files, a run
// the sandbox refused) is not checked, and that is a status of the run,
// not one of its findings. The report still holds its one CheckFormat
// element that says so.
#ifndef ORVEL_RESULTS_RULE_CHECK_STATUS_H
#define ORVEL_RESULTS_RULE_CHECK_STATUS_H

#include <string>
#include <utility>

namespace QIFValidation {

// The words that open every reason in the report's CheckFormat element;
// the status keeps what follows them.
inline constexpr char kRuleChecksNotRunLeadIn[] = "The rule checks were not run: ";

struct RuleCheckStatus {
    enum class State { Ran, NotRun };
    State state = State::Ran;
    // NotRun: why, UTF-8, as one clause without the lead-in ("the document
    // is XML 1.1, which the rule-check tool cannot read"); empty otherwise.
    std::string reason;

    bool Ran() const { return state == State::Ran; }
    static RuleCheckStatus NotRun(std::string why) { return {State::NotRun, std::move(why)}; }
};

}  // namespace QIFValidation

#endif
