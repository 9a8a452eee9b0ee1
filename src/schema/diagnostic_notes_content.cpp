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
    if (!open_.empty()) children_.push_back({element.getElementName(), 0});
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

// The scanner keeps its grammar resolver to itself; content models resolve
// substitution groups through it.
struct ScannerResolver : XMLScanner {
    static GrammarResolver* Of(XMLScanner& scanner) { return scanner.*(&ScannerResolver::fGrammarResolver); }
};

bool Abstract(const XMLElementDecl* element)
{
    const auto* schemaElement = dynamic_cast<const SchemaElementDecl*>(element);
    return schemaElement && (schemaElement->getMiscFlags() & SchemaSymbols::XSD_ABSTRACT) != 0;
}

// Tries sequences of children on one element's content model, as the
// validator does at the end tag (substitution groups included).
class ModelTrial {
public:
    ModelTrial(XMLContentModel& model, XMLScanner& scanner)
        : model_(model), scanner_(scanner), resolver_(ScannerResolver::Of(scanner))
    {}

    // Whether the content model accepts `names` as all of the content, and
    // else the index of the first child it cannot take (the count: more is
    // needed).
    bool Accepts(std::vector<QName*>& names, XMLSize_t& failing) const
    {
        failing = 0;
        const unsigned int emptyNamespace = scanner_.getEmptyNamespaceId();
        if (model_.validateContent(names.data(), names.size(), emptyNamespace, &failing,
                                   scanner_.getMemoryManager()))
            return true;
        return resolver_ && model_.validateContentSpecial(names.data(), names.size(), emptyNamespace, resolver_,
                                                          resolver_->getStringPool(), &failing,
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

    // Every element the content model names, with the members of the
    // substitution groups it names; abstract ones left out.
    std::vector<QName*> Candidates(const ContentSpecNode* root) const
    {
        std::vector<QName*> found;
        std::vector<const ContentSpecNode*> pending{root};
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
            if (!Abstract(node->getElementDecl())) Add(found, name);
            for (SchemaElementDecl* member : Substitutes(*name))
                if (member && !Abstract(member)) Add(found, member->getElementName());
        }
        return found;
    }

private:
    static void Add(std::vector<QName*>& names, QName* name)
    {
        for (const QName* known : names)
            if (known->getURI() == name->getURI() && XMLString::equals(known->getLocalPart(), name->getLocalPart()))
                return;
        names.push_back(name);
    }

    std::vector<SchemaElementDecl*> Substitutes(const QName& head) const
    {
        std::vector<SchemaElementDecl*> members;
        if (!resolver_) return members;
        Grammar* grammar = resolver_->getGrammar(scanner_.getURIText(head.getURI()));
        if (!grammar || grammar->getGrammarType() != Grammar::SchemaGrammarType) return members;
        RefHash2KeysTableOf<ElemVector>* groups = static_cast<SchemaGrammar*>(grammar)->getValidSubstitutionGroups();
        ElemVector* group = groups ? groups->get(head.getLocalPart(), static_cast<int>(head.getURI())) : nullptr;
        if (group)
            for (XMLSize_t i = 0; i < group->size(); ++i) members.push_back(group->elementAt(i));
        return members;
    }

    XMLContentModel& model_;
    XMLScanner& scanner_;
    GrammarResolver* resolver_;
};

// The state a note starts from: the innermost open element's model and its
// children so far.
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
    if (!content.model) return false;
    const ContentPositions::Child* children = positions.Children();
    for (std::size_t i = 0; i < positions.ChildCount(); ++i)
        content.children.push_back(const_cast<QName*>(children[i].name));
    return true;
}

// The candidates that can follow children[0, count).
std::vector<QName*> AllowedAfter(const ModelTrial& trial, const std::vector<QName*>& candidates,
                                 const std::vector<QName*>& children, std::size_t count)
{
    std::vector<QName*> allowed;
    std::vector<QName*> names(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(count));
    for (QName* candidate : candidates) {
        names.push_back(candidate);
        if (trial.Begins(names)) allowed.push_back(candidate);
        names.pop_back();
    }
    return allowed;
}

Message Listed(const std::vector<QName*>& names)
{
    Message list;
    for (const QName* name : names) list += (list.empty() ? u"" : u", ") + LocalName(name);
    return list;
}

Message Quoted(const std::vector<QName*>& names)
{
    Message list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? u"'" : i + 1 == names.size() ? u" or '" : u", '") + LocalName(names[i]) + u"'";
    return list;
}

// "; did you mean 'X'?" when one allowed name is a likely typo of `name`.
Message Nearest(const Message& name, const std::vector<QName*>& allowed)
{
    Message nearest;
    std::size_t nearestDistance = name.size();
    for (const QName* candidate : allowed) {
        const std::size_t distance = EditDistance(name, LocalName(candidate));
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = LocalName(candidate);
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
    return u"after the end of '" + LocalName(before.name) + u"' at line " + Number(before.endLine);
}

}  // namespace

std::u16string UndeclaredElementNote(const std::u16string& name, const ContentPositions& positions,
                                     XMLScanner& scanner)
{
    OpenContent content;
    if (!Prepare(positions, content)) return {};
    const ModelTrial trial(*content.model, scanner);
    const std::vector<QName*> allowed = AllowedAfter(trial, trial.Candidates(content.open->type->getContentSpec()),
                                                     content.children, content.children.size());
    const Message parent = LocalName(content.open->element->getElementName());
    const Message place = PlaceOf(positions, content, content.children.size());
    if (allowed.empty()) return u"'" + parent + u"' takes no further element " + place;
    return u"'" + parent + u"' allows here, " + place + u": " + Listed(allowed) + Nearest(name, allowed);
}

std::u16string ContentModelNote(const ContentPositions& positions, XMLScanner& scanner)
{
    OpenContent content;
    if (!Prepare(positions, content)) return {};
    const ModelTrial trial(*content.model, scanner);
    XMLSize_t failing = 0;
    if (trial.Accepts(content.children, failing)) return {};
    const std::vector<QName*> candidates = trial.Candidates(content.open->type->getContentSpec());
    const std::size_t count = content.children.size();
    const std::size_t index = std::min<std::size_t>(failing, count);
    const std::vector<QName*> allowed = AllowedAfter(trial, candidates, content.children, index);
    const Message parent = LocalName(content.open->element->getElementName());
    const Message place = PlaceOf(positions, content, index);

    // One element inserted there that lets the content go on is the one
    // missing.
    std::vector<QName*> names(content.children.begin(), content.children.begin() + static_cast<std::ptrdiff_t>(index));
    std::vector<QName*> missing;
    for (QName* candidate : allowed) {
        names.push_back(candidate);
        if (index < count) {
            names.push_back(content.children[index]);
            if (trial.Begins(names)) missing.push_back(candidate);
            names.pop_back();
        } else if (trial.Completes(names)) {
            missing.push_back(candidate);
        }
        names.pop_back();
    }
    const Message what = missing.size() == 1 ? Quoted(missing) + u" is missing" : u"one of " + Quoted(missing) + u" is missing";
    if (index < count) {
        const Message child = LocalName(content.children[index]);
        if (!missing.empty()) return what + u" before '" + child + u"': it goes " + place;
        if (allowed.empty()) return u"'" + parent + u"' takes no further element " + place + u", so not '" + child + u"'";
        return u"'" + child + u"' cannot come here; '" + parent + u"' allows here, " + place + u": " +
               Listed(allowed) + Nearest(child, allowed);
    }
    if (!missing.empty()) return what + u" at the end of '" + parent + u"': it goes " + place;
    if (!allowed.empty())
        return u"'" + parent + u"' ends too early; it needs more " + place + u", one of: " + Listed(allowed);
    return {};
}

}  // namespace QIFValidation
