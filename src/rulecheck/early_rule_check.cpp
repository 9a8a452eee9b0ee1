#include "rulecheck/early_rule_check.h"

#include <system_error>
#include <utility>

#include "os/input_file.h"
#include "os/process.h"
#include "rulecheck/check_set.h"
#include "rulecheck/rule_check_command.h"
#include "schema/linked_vetting.h"

namespace QIFValidation {

namespace {

// What the stage gives the tool after a schema stage that found nothing to
// refuse: a QIF document or not, the tool reads any document read whole as
// well-formed XML 1.0 that names no other file.
bool ToolMaySee(VetOutcome outcome)
{
    return outcome == VetOutcome::Vetted || outcome == VetOutcome::NotQifDocument;
}

}  // namespace

std::unique_ptr<EarlyRuleCheck> EarlyRuleCheck::Start(const RuleCheckRequest& request)
{
    if (!os::kFlagsEndRunningChild) return nullptr;
    if (request.limits.stop && request.limits.stop->load()) return nullptr;
    // Linked documents need the references the schema stage finds.
    if (request.linkedDocuments && DeclaresLinkedDocumentProtocol(request.qifDir)) return nullptr;
    // A pipe read here would be read empty by the schema stage.
    if (!os::RegularFileSize(request.inputFile)) return nullptr;
    try {
        const VettedDocument vetted = VetLinkedDocument(request.inputFile);
        if (!vetted.identity || !ToolMaySee(vetted.outcome)) return nullptr;
        return std::unique_ptr<EarlyRuleCheck>(new EarlyRuleCheck(request, vetted.identity));
    } catch (...) {
        // Whatever failed here fails the schema stage in turn, which says why.
        return nullptr;
    }
}

EarlyRuleCheck::EarlyRuleCheck(RuleCheckRequest request, std::optional<os::FileIdentity> vetted)
    : request_(std::move(request)), vetted_(vetted), thread_([this] { Work(); })
{}

EarlyRuleCheck::~EarlyRuleCheck()
{
    cancel_.store(true);
    if (thread_.joinable()) thread_.join();
}

void EarlyRuleCheck::Work() noexcept
{
    const Clock::time_point started = Clock::now();
    try {
        CommandLimits limits = request_.limits;
        limits.cancel = &cancel_;
        run_ = RunTool(MakeRuleCheckCommand(request_.toolsDir, request_.qifDir, request_.inputFile, nullptr,
                                            &request_.checkSettings),
                       limits, request_, request_.inputFile, {}, failure_);
    } catch (...) {
        error_ = std::current_exception();
    }
    took_ = Clock::now() - started;
}

bool EarlyRuleCheck::StandsFor(const SchemaOutcome& schema) const
{
    if (request_.limits.stop && request_.limits.stop->load()) return false;
    return schema.ruleCheckRefusal.empty() && schema.inputIdentity && vetted_ && *schema.inputIdentity == *vetted_;
}

ToolRun EarlyRuleCheck::Finish(RunFailure& failure, Clock::duration& took)
{
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    if (failure_.Failed()) {
        failure.Note(failure_.kind, failure_.printed);
        failure.flush = failure.flush || failure_.flush;
        if (failure.cause.empty()) failure.cause = failure_.cause;
    }
    took = took_;
    used_ = true;
    return std::move(run_);
}

}  // namespace QIFValidation
