#include "schema/diagnostic_notes_content.h"

#include <algorithm>

#include <xercesc/framework/XMLContentModel.hpp>
#include <xercesc/validators/common/ContentSpecNode.hpp>
#include <xercesc/validators/common/GrammarResolver.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "schema/diagnostic_notes.h"

using namespace xercesc;

namespace QIFValidation {

void ContentPositions::Clear()
{
    open_.clear();
    children_.clear();
}

void ContentPositions::Start(const XMLElementDecl& element, ComplexTypeInfo* type, XMLFileLoc line)
{
    // The document element is nobody's child.
    if (!open_.empty()) children_.push_back({&element, 0});
    open_.push_back({&element, type, line, children_.size()});
}

void ContentPositions::End(XMLFileLoc line)
{
    if (open_.empty()) return;
    children_.resize(open_.back().firstChild);
    open_.pop_back();
    if (!open_.empty() && !children_.empty()) children_.back().endLine = line;
}

namespace {

using Message = std::u16string;

Message Number(XMLFileLoc value)
{
    const std::string digits = std::to_string(value);
    return Message(digits.begin(), digits.end());
}

Message LocalName(const QName* name) { return name && name->getLocalPart() ? name->getLocalPart() : u""; }

// The scanner keeps its grammar resolver to itself; substitution groups
// are found through it.
struct ScannerResolver : XMLScanner {
    static GrammarResolver* Of(XMLScanner& scanner) { return scanner.*(&ScannerResolver::fGrammarResolver); }
    // The grammar of the element being read: asking the resolver builds a
    // grammar description each time.
    static Grammar* Current(XMLScanner& scanner) { return scanner.*(&ScannerResolver::fGrammar); }
};

bool Abstract(const XMLElementDecl* element)
{
    const auto* schemaElement = dynamic_cast<const SchemaElementDecl*>(element);
    return schemaElement && (schemaElement->getMiscFlags() & SchemaSymbols::XSD_ABSTRACT) != 0;
}

bool SameName(const QName* a, const QName* b)
{
    return a->getURI() == b->getURI() && XMLString::equals(a->getLocalPart(), b->getLocalPart());
}

// An element that may stand in a content model: the name it is shown by,
// and the name of the model's own element it is tried as (itself, or the
// head of the substitution group it belongs to).
struct Candidate {
    QName* shown;
    QName* tried;
};

// Tries sequences of children on one element's content model. A child that
// stands for the head of a substitution group is tried as that head, so
// that the model matches by name alone: the library's own matching of
// substitutes looks each one up in the grammar, tens of microseconds a
// child, and a note tries the model once per element it could name.
class ModelTrial {
public:
    ModelTrial(XMLContentModel& model, const ContentSpecNode* spec, XMLScanner& scanner)
        : model_(model), scanner_(scanner), resolver_(ScannerResolver::Of(scanner))
    {
        std::vector<const ContentSpecNode*> pending{spec};
        while (!pending.empty()) {
            const ContentSpecNode* node = pending.back();
            pending.pop_back();
            if (!node) continue;
            if ((node->getType() & 0x0f) != ContentSpecNode::Leaf) {
                pending.push_back(node->getSecond());
                pending.push_back(node->getFirst());
                continue;
            }
            QName* name = const_cast<QName*>(node->getElement());
            if (!name || !name->getLocalPart() || !*name->getLocalPart()) continue;
            if (std::none_of(leaves_.begin(), leaves_.end(),
                             [&](const ModelLeaf& leaf) { return SameName(leaf.name, name); }))
                leaves_.push_back({name, node->getElementDecl()});
        }
    }

    // The name `element` is tried as.
    QName* TriedAs(const XMLElementDecl* element) const
    {
        QName* own = const_cast<QName*>(element->getElementName());
        if (LeafNamed(own)) return own;
        const auto* schemaElement = dynamic_cast<const SchemaElementDecl*>(element);
        // The chain of heads is short; the bound only stops a cycle.
        for (int step = 0; schemaElement && step < 64; ++step) {
            schemaElement = schemaElement->getSubstitutionGroupElem();
            if (!schemaElement) break;
            if (QName* head = LeafNamed(schemaElement->getElementName())) return head;
        }
        return own;
    }

    // Whether the model names `name` (or the head it is tried as).
    bool Names(const QName* name) const { return LeafNamed(name) != nullptr; }

    // Whether the model accepts `names` as all of the content, and else the
    // index of the first one it cannot take (the count: more is needed).
    bool Accepts(std::vector<QName*>& names, XMLSize_t& failing) const
    {
        failing = 0;
        return model_.validateContent(names.data(), names.size(), scanner_.getEmptyNamespaceId(), &failing,
                                      scanner_.getMemoryManager());
    }
    // Whether `names` can begin the content.
    bool Begins(std::vector<QName*>& names) const
    {
        XMLSize_t failing = 0;
        return Accepts(names, failing) || failing >= names.size();
    }
    bool Completes(std::vector<QName*>& names) const
    {
        XMLSize_t failing = 0;
        return Accepts(names, failing);
    }

    // Every element the model names and the members of the substitution
    // groups it names; abstract ones left out.
    std::vector<Candidate> Candidates() const
    {
        std::vector<Candidate> found;
        for (const ModelLeaf& leaf : leaves_) {
            if (!Abstract(leaf.element)) Add(found, {leaf.name, leaf.name});
            for (SchemaElementDecl* member : Substitutes(*leaf.name))
                if (member && !Abstract(member)) Add(found, {member->getElementName(), leaf.name});
        }
        return found;
    }

private:
    struct ModelLeaf {
        QName* name;
        const XMLElementDecl* element;
    };

    QName* LeafNamed(const QName* name) const
    {
        for (const ModelLeaf& leaf : leaves_)
            if (SameName(leaf.name, name)) return leaf.name;
        return nullptr;
    }

    static void Add(std::vector<Candidate>& candidates, Candidate candidate)
    {
        for (const Candidate& known : candidates)
            if (SameName(known.shown, candidate.shown)) return;
        candidates.push_back(candidate);
    }

    std::vector<SchemaElementDecl*> Substitutes(const QName& head) const
    {
        std::vector<SchemaElementDecl*> members;
        if (!resolver_) return members;
        // A model's elements mostly share one namespace: its grammar is
        // looked up once.
        if (!grammarKnown_ || grammarUri_ != head.getURI()) {
            const XMLCh* uri = scanner_.getURIText(head.getURI());
            Grammar* grammar = ScannerResolver::Current(scanner_);
            if (!grammar || !XMLString::equals(grammar->getTargetNamespace(), uri))
                grammar = resolver_->getGrammar(uri);
            grammar_ = grammar && grammar->getGrammarType() == Grammar::SchemaGrammarType
                           ? static_cast<SchemaGrammar*>(grammar)
                           : nullptr;
            grammarUri_ = head.getURI();
            grammarKnown_ = true;
        }
        if (!grammar_) return members;
        RefHash2KeysTableOf<ElemVector>* groups = grammar_->getValidSubstitutionGroups();
        ElemVector* group = groups ? groups->get(head.getLocalPart(), static_cast<int>(head.getURI())) : nullptr;
        if (group)
            for (XMLSize_t i = 0; i < group->size(); ++i) members.push_back(group->elementAt(i));
        return members;
    }

    XMLContentModel& model_;
    XMLScanner& scanner_;
    GrammarResolver* resolver_;
    std::vector<ModelLeaf> leaves_;
    mutable bool grammarKnown_ = false;
    mutable unsigned int grammarUri_ = 0;
    mutable SchemaGrammar* grammar_ = nullptr;
};

// The state a note starts from: the innermost open element's model and its
// children so far, each as the model tries it.
struct OpenContent {
    const ContentPositions::Open* open = nullptr;
    XMLContentModel* model = nullptr;
    std::vector<QName*> children;
};

bool Prepare(const ContentPositions& positions, OpenContent& content)
{
    content.open = positions.Top();
    if (!content.open || !content.open->type) return false;
    // Built with the grammar (schema_compiler.h), so only read here.
    content.model = content.open->type->getContentModel();
    return content.model != nullptr;
}

void TriedChildren(const ContentPositions& positions, const ModelTrial& trial, OpenContent& content)
{
    const ContentPositions::Child* children = positions.Children();
    for (std::size_t i = 0; i < positions.ChildCount(); ++i)
        content.children.push_back(trial.TriedAs(children[i].element));
}

// The candidates that can follow children[0, count); each name tried once.
std::vector<Candidate> AllowedAfter(const ModelTrial& trial, const std::vector<Candidate>& candidates,
                                    const std::vector<QName*>& children, std::size_t count)
{
    std::vector<Candidate> allowed;
    std::vector<QName*> names(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<std::pair<const QName*, bool>> tried;
    for (const Candidate& candidate : candidates) {
        auto known =
            std::find_if(tried.begin(), tried.end(), [&](const auto& t) { return t.first == candidate.tried; });
        if (known == tried.end()) {
            names.push_back(candidate.tried);
            tried.emplace_back(candidate.tried, trial.Begins(names));
            names.pop_back();
            known = tried.end() - 1;
        }
        if (known->second) allowed.push_back(candidate);
    }
    return allowed;
}

Message Listed(const std::vector<Candidate>& names)
{
    Message list;
    for (const Candidate& name : names) list += (list.empty() ? u"" : u", ") + LocalName(name.shown);
    return list;
}

Message Quoted(const std::vector<Candidate>& names)
{
    Message list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? u"'" : i + 1 == names.size() ? u" or '" : u", '") + LocalName(names[i].shown) + u"'";
    return list;
}

// "; did you mean 'X'?" when one allowed name is a likely typo of `name`.
Message Nearest(const Message& name, const std::vector<Candidate>& allowed)
{
    Message nearest;
    std::size_t nearestDistance = name.size();
    for (const Candidate& candidate : allowed) {
        const Message shown = LocalName(candidate.shown);
        const std::size_t distance = EditDistance(name, shown);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = shown;
        }
    }
    if (nearest.empty() || nearestDistance > std::max<std::size_t>(2, name.size() / 3)) return {};
    return u"; did you mean '" + nearest + u"'?";
}

// Where child `index` of the open element starts: after the end of the
// one before it, or after the element's start tag.
Message PlaceOf(const ContentPositions& positions, const OpenContent& content, std::size_t index)
{
    const Message parent = LocalName(content.open->element->getElementName());
    if (index == 0 || index > positions.ChildCount())
        return u"after the start tag of '" + parent + u"' at line " + Number(content.open->startLine);
    const ContentPositions::Child& before = positions.Children()[index - 1];
    return u"after the end of '" + LocalName(before.element->getElementName()) + u"' at line " +
           Number(before.endLine);
}

}  // namespace

std::u16string UndeclaredElementNote(const std::u16string& name, const ContentPositions& positions,
                                     XMLScanner& scanner)
{
    OpenContent content;
    if (!Prepare(positions, content)) return {};
    const ModelTrial trial(*content.model, content.open->type->getContentSpec(), scanner);
    const Message parent = LocalName(content.open->element->getElementName());
    if (positions.ChildCount() > kMaxChildrenTriedForNote) {
        const std::vector<Candidate> all = trial.Candidates();
        if (all.empty()) return {};
        return u"the elements of '" + parent + u"' are: " + Listed(all) + Nearest(name, all);
    }
    TriedChildren(positions, trial, content);
    // An element the model does not name (an earlier misspelt one) is left
    // out, so that the next note still says what may come.
    content.children.erase(std::remove_if(content.children.begin(), content.children.end(),
                                          [&](const QName* child) { return !trial.Names(child); }),
                           content.children.end());
    const std::vector<Candidate> allowed =
        AllowedAfter(trial, trial.Candidates(), content.children, content.children.size());
    const Message place = PlaceOf(positions, content, positions.ChildCount());
    if (allowed.empty()) return u"'" + parent + u"' takes no further element " + place;
    return u"'" + parent + u"' allows here, " + place + u": " + Listed(allowed) + Nearest(name, allowed);
}

std::u16string ContentModelNote(const ContentPositions& positions, XMLScanner& scanner)
{
    OpenContent content;
    if (!Prepare(positions, content) || positions.ChildCount() > kMaxChildrenTriedForNote) return {};
    const ModelTrial trial(*content.model, content.open->type->getContentSpec(), scanner);
    TriedChildren(positions, trial, content);
    XMLSize_t failing = 0;
    if (trial.Accepts(content.children, failing)) return {};
    const std::vector<Candidate> candidates = trial.Candidates();
    const std::size_t count = content.children.size();
    const std::size_t index = std::min<std::size_t>(failing, count);
    const std::vector<Candidate> allowed = AllowedAfter(trial, candidates, content.children, index);
    const Message parent = LocalName(content.open->element->getElementName());
    const Message place = PlaceOf(positions, content, index);

    // One element inserted there that lets the content go on is the one
    // missing.
    std::vector<QName*> names(content.children.begin(),
                              content.children.begin() + static_cast<std::ptrdiff_t>(index));
    std::vector<Candidate> missing;
    for (const Candidate& candidate : allowed) {
        names.push_back(candidate.tried);
        if (index < count) {
            names.push_back(content.children[index]);
            if (trial.Begins(names)) missing.push_back(candidate);
            names.pop_back();
        } else if (trial.Completes(names)) {
            missing.push_back(candidate);
        }
        names.pop_back();
    }
    const Message what =
        missing.size() == 1 ? Quoted(missing) + u" is missing" : u"one of " + Quoted(missing) + u" is missing";
    if (index < count) {
        const Message child = LocalName(content.children[index]);
        if (!missing.empty()) return what + u" before '" + child + u"': it goes " + place;
        if (allowed.empty())
            return u"'" + parent + u"' takes no further element " + place + u", so not '" + child + u"'";
        return u"'" + child + u"' cannot come here; '" + parent + u"' allows here, " + place + u": " +
               Listed(allowed) + Nearest(child, allowed);
    }
    if (!missing.empty()) return what + u" at the end of '" + parent + u"': it goes " + place;
    if (!allowed.empty())
        return u"'" + parent + u"' ends too early; it needs more " + place + u", one of: " + Listed(allowed);
    return {};
}

}  // namespace QIFValidation
