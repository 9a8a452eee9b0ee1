#include "rulecheck/rule_check_section.h"

#include <string>
#include <utility>

#include "os/utf8.h"
#include "rulecheck/quality_filter.h"
#include "rulecheck/tool_output_reader.h"

namespace QIFValidation {
namespace {

constexpr std::size_t kFormat = 0;
constexpr std::size_t kQuality = 1;

constexpr std::array<Finding::Section, 3> kSections{Finding::Section::Format, Finding::Section::Quality,
                                                    Finding::Section::Semantic};

std::string Utf8(std::u16string_view text) { return os::Utf16ToUtf8(text); }

// The finding one child element of a part gives, gathered while the child
// streams past: its attributes, and the text of its first Report child
// (else all its text) and of its first Node child.
class FindingBuilder {
public:
    void Begin(Finding::Section section, std::u16string_view name, const XmlAttributes& attributes)
    {
        finding_ = Finding();
        finding_.section = section;
        finding_.element = Utf8(name);
        finding_.line = Utf8(attributes.Get(u"line"));
        finding_.code = Utf8(attributes.Get(u"code"));
        finding_.check = Utf8(attributes.Get(u"check"));
        finding_.severity = Utf8(attributes.Get(u"severity"));
        finding_.document = Utf8(attributes.Get(u"document"));
        all_.clear();
        report_.clear();
        node_.clear();
        reportSeen_ = nodeSeen_ = inReport_ = inNode_ = false;
    }
    // An element starts or ends `depth` levels below the finding's own.
    void StartChild(std::u16string_view name, unsigned depth)
    {
        if (depth != 1) return;
        if (name == u"Report" && !reportSeen_) reportSeen_ = inReport_ = true;
        if (name == u"Node" && !nodeSeen_) nodeSeen_ = inNode_ = true;
    }
    void EndChild(unsigned depth)
    {
        if (depth == 1) inReport_ = inNode_ = false;
    }
    void AddText(std::u16string_view text)
    {
        if (!reportSeen_) all_.append(text);
        if (inReport_) report_.append(text);
        if (inNode_) node_.append(text);
    }
    Finding Take()
    {
        finding_.text = Utf8(reportSeen_ ? report_ : all_);
        finding_.node = Utf8(node_);
        return std::move(finding_);
    }

private:
    Finding finding_;
    std::u16string all_, report_, node_;
    bool reportSeen_ = false, nodeSeen_ = false, inReport_ = false, inNode_ = false;
};

// How a part's capture treats the children of the tool's result element.
enum class Copy {
    Everything,       // the validated document's format and semantic parts
    QualityFiltered,  // its quality part: no free edges, no blank text
    LinkedErrors,     // a linked document's part: its Error children, marked
};

// Takes one result element of the tool's output into one part of the
// section. Children that need a decision (a quality finding, a linked
// document's Error) are held as events until their end.
class PartCapture : public ResultCapture {
public:
    PartCapture(RuleCheckSection& section, std::size_t part, Copy copy, std::u16string document = {},
                std::u16string depth = {})
        : section_(section), part_(part), copy_(copy), document_(std::move(document)), depth_(std::move(depth))
    {}

    void Begin(std::u16string_view name, const XmlAttributes& attributes) override
    {
        level_ = 0;
        if (copy_ == Copy::Everything) section_.PartSink(part_).StartElement(name, attributes);
        // The tool's own attributes on CheckQuality are not carried over.
        if (copy_ == Copy::QualityFiltered) section_.PartSink(part_).StartElement(name, XmlAttributes());
    }
    void End() override
    {
        if (copy_ != Copy::LinkedErrors) section_.PartComplete(part_);
    }

    void StartElement(std::u16string_view name, const XmlAttributes& attributes) override
    {
        ++level_;
        if (level_ == 1) {
            BeginChild(name, attributes);
            return;
        }
        if (skipping_) return;
        finding_.StartChild(name, level_ - 1);
        freeEdge_.StartChild(name, level_ - 1);
        Sink().StartElement(name, attributes);
    }
    void EndElement() override
    {
        if (skipping_) {
            if (level_ == 1) skipping_ = false;
        } else if (level_ == 1) {
            EndChild();
        } else {
            finding_.EndChild(level_ - 1);
            freeEdge_.EndChild(level_ - 1);
            Sink().EndElement();
        }
        --level_;
    }
    void Text(std::u16string_view text) override
    {
        if (level_ == 0) {
            // Text directly in the result element.
            if (copy_ == Copy::Everything || (copy_ == Copy::QualityFiltered && !IsBlankText(text)))
                section_.PartSink(part_).Text(text);
            return;
        }
        if (skipping_) return;
        finding_.AddText(text);
        freeEdge_.AddText(text);
        Sink().Text(text);
    }
    void Cdata(std::u16string_view text) override
    {
        if (level_ == 0) {
            if (copy_ != Copy::LinkedErrors) section_.PartSink(part_).Cdata(text);
            return;
        }
        if (skipping_) return;
        finding_.AddText(text);
        freeEdge_.AddText(text);
        Sink().Cdata(text);
    }
    void Comment(std::u16string_view text) override
    {
        if (level_ == 0 ? copy_ != Copy::LinkedErrors : !skipping_) Sink().Comment(text);
    }
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override
    {
        if (level_ == 0 ? copy_ != Copy::LinkedErrors : !skipping_) Sink().ProcessingInstruction(target, data);
    }

private:
    // Where the content below a child goes: the part itself, or the child's
    // events while it waits for its decision.
    XmlEventSink& Sink()
    {
        if (Held() && level_ > 0) return child_;
        return section_.PartSink(part_);
    }
    bool Held() const { return copy_ != Copy::Everything; }

    void BeginChild(std::u16string_view name, const XmlAttributes& attributes)
    {
        skipping_ = false;
        if (copy_ == Copy::LinkedErrors) {
            // Parameter findings are the same in every run and stay with
            // the validated document's.
            if (name != u"Error" || attributes.Get(u"check") == u"P") {
                skipping_ = true;
                return;
            }
            XmlAttributes marked = attributes;
            marked.Set(u"document", document_);
            marked.Set(u"depth", depth_);
            StartKept(name, marked);
            return;
        }
        StartKept(name, attributes);
    }
    void StartKept(std::u16string_view name, const XmlAttributes& attributes)
    {
        finding_.Begin(kSections[part_], name, attributes);
        freeEdge_.Begin(name);
        child_.Clear();
        Sink().StartElement(name, attributes);
    }
    void EndChild()
    {
        Sink().EndElement();
        const bool quality = part_ == kQuality;
        const bool dropped = quality && copy_ != Copy::Everything && freeEdge_.IsFreeEdge();
        if (Held()) {
            if (!dropped) child_.ReplayInto(section_.PartSink(part_));
            child_.Clear();
        }
        if (!dropped && section_.KeepsFindings()) section_.PartFindings(part_).push_back(finding_.Take());
    }

    RuleCheckSection& section_;
    std::size_t part_;
    Copy copy_;
    std::u16string document_;
    std::u16string depth_;
    unsigned level_ = 0;  // below the result element: 1 for its children
    bool skipping_ = false;
    XmlEventLog child_;
    FindingBuilder finding_;
    FreeEdgeWatch freeEdge_;
};

// What a run of the tool past the time limit gives, for the same end.
void NotePastDeadline(RunFailure& failure)
{
    failure.Note(FailureKind::ToolTimedOut, std::string(kToolNotStartedText) + kNoRootNodeText);
}

bool Judged(ToolOutputRead read, RunFailure& failure)
{
    if (read == ToolOutputRead::PastDeadline) NotePastDeadline(failure);
    return read == ToolOutputRead::Whole;
}

}  // namespace

RuleCheckSection::RuleCheckSection(XmlEventSink& report, Layout layout)
    : report_(report), layout_(layout), live_(layout == Layout::Streamed ? 0 : kNoPart)
{}

bool RuleCheckSection::AddToolOutput(ToolOutput output, RunFailure& failure, const RuleCheckDeadline& deadline)
{
    if (layout_ == Layout::Streamed && !opened_) report_.StartElement(u"XSLTValidation", XmlAttributes());
    opened_ = true;
    PartCapture format(*this, 0, Copy::Everything);
    PartCapture quality(*this, 1, Copy::QualityFiltered);
    PartCapture semantic(*this, 2, Copy::Everything);
    return Judged(ReadToolOutput(std::move(output), {&format, &quality, &semantic}, failure, deadline), failure);
}

bool RuleCheckSection::AddLinkedOutput(ToolOutput output, const std::string& document, unsigned depth,
                                       RunFailure& failure, const RuleCheckDeadline& deadline)
{
    const std::u16string name = os::Utf8ToUtf16(document);
    const std::string digits = std::to_string(depth);
    const std::u16string level(digits.begin(), digits.end());
    PartCapture format(*this, 0, Copy::LinkedErrors, name, level);
    PartCapture quality(*this, 1, Copy::LinkedErrors, name, level);
    PartCapture semantic(*this, 2, Copy::LinkedErrors, name, level);
    return Judged(ReadToolOutput(std::move(output), {&format, &quality, &semantic}, failure, deadline), failure);
}

void RuleCheckSection::AddLibraryFinding(const std::string& text)
{
    const std::u16string what = os::Utf8ToUtf16(text);
    XmlAttributes attributes;
    attributes.Set(u"check", u"P");
    attributes.Set(u"code", u"P");
    XmlEventSink& sink = PartSink(kFormat);
    sink.StartElement(u"Error", attributes);
    sink.StartElement(u"Report", XmlAttributes());
    if (!what.empty()) sink.Text(what);
    sink.EndElement();
    sink.StartElement(u"Node", XmlAttributes());
    sink.Text(u"/");
    sink.EndElement();
    sink.EndElement();
    Finding finding;
    finding.element = "Error";
    finding.check = "P";
    finding.code = "P";
    finding.text = text;
    finding.node = "/";
    if (keepFindings_) findings_[kFormat].push_back(std::move(finding));
}

void RuleCheckSection::PartComplete(std::size_t part)
{
    complete_[part] = true;
    if (layout_ == Layout::Streamed) Advance();
}

void RuleCheckSection::Advance()
{
    while (live_ < 3 && complete_[live_]) {
        report_.EndElement();
        ++live_;
        if (live_ < 3 && !held_[live_].Empty()) {
            held_[live_].ReplayInto(report_);
            held_[live_].Clear();
        }
    }
}

bool RuleCheckSection::Finish(RunFailure& failure, const RuleCheckDeadline& deadline)
{
    if (layout_ == Layout::Held) {
        report_.StartElement(u"XSLTValidation", XmlAttributes());
        DeadlineWatch watch(deadline);
        for (XmlEventLog& part : held_) {
            if (!part.ReplayInto(report_, [&watch] { return !watch.PassedAfterStep(); })) {
                NotePastDeadline(failure);
                return false;
            }
            part.Clear();
            report_.EndElement();
        }
        live_ = 3;
    }
    report_.EndElement();
    return true;
}

std::vector<Finding> RuleCheckSection::TakeFindings()
{
    std::vector<Finding> all = std::move(findings_[0]);
    for (std::size_t part = 1; part < 3; ++part)
        all.insert(all.end(), std::make_move_iterator(findings_[part].begin()),
                   std::make_move_iterator(findings_[part].end()));
    return all;
}

}  // namespace QIFValidation
