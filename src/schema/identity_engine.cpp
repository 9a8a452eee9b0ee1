#include "schema/identity_engine.h"

#include <algorithm>

#include <xercesc/framework/ValidationContext.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/schema/SchemaAttDef.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>
#include <xercesc/validators/schema/identity/IC_Field.hpp>
#include <xercesc/validators/schema/identity/IC_KeyRef.hpp>
#include <xercesc/validators/schema/identity/IC_Selector.hpp>

using namespace xercesc;

namespace QIFValidation {
namespace {

// The library's match states of one XPath location path.
constexpr unsigned char kMatched = 1;  // matched any way
// The values are bit sets that contain one another: 3 is 1+2, 5 is 1+4 and 13 is 5+8. Tests
// therefore mask and compare, as in (matched & 5) == 5, which holds for both 5 and 13, while a
// mask of 1 finds a match of any kind.
constexpr unsigned char kMatchedAttribute = 3;
constexpr unsigned char kMatchedDescendant = 5;
constexpr unsigned char kMatchedDescendantPrevious = 13;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kAwakeBits = 64;

// A name as prefix:local, or local without a prefix. Built here rather
// than asked of the name: the library builds a name's raw form on first
// use, a write into the shared compiled schema set.
std::u16string RawName(const XMLCh* prefix, const XMLCh* localPart)
{
    std::u16string raw;
    if (prefix && *prefix) {
        raw = prefix;
        raw += u':';
    }
    if (localPart) raw += localPart;
    return raw;
}

// The validator keeps its scanner to itself; a QName value's prefix is
// resolved through the scanner's validation context, as the library does.
struct ScannerOf : XMLValidator {
    static XMLScanner* Get(XMLValidator& validator)
    {
        // Naming the member through the derived class gives access to it, yet the pointer has the
        // base class's member type. It can thus be applied to a validator that is not a ScannerOf,
        // without a cast.
        XMLScanner* (XMLValidator::*get)() = &ScannerOf::getScanner;
        return (validator.*get)();
    }
};

std::u16string Decimal(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Progress of one location path of a matcher. It changes at start tags in PathStart and is wound
// back at end tags in MatcherEnd.
struct IdentityEngine::PathState {
    std::size_t currentStep = 0;
    bool noMatch = false;
    unsigned char matched = 0;
    // Depth of the element inside which the path cannot change: it failed
    // or matched there. -1 while the path follows the elements.
    int asleepAt = -1;
    // The value of currentStep before each open element that the path heard while awake. An asleep
    // path pushes nothing, so MatcherEnd must skip the pop for the same elements or the stack goes
    // out of step.
    std::vector<std::size_t> stepStack;
    // Depth of the selected element counted from the scope element, which is 1; -1 while no value
    // scope is open for this path.
    int matchedDepth = -1;  // selectors only
};

struct IdentityEngine::Matcher {
    bool selector = false;
    const IdentityConstraint* constraint = nullptr;  // selectors only
    const IC_Field* field = nullptr;                 // fields only
    ValueStore* store = nullptr;                     // fields only
    int scopeDepth = 0;
    const CompiledXPath* xpath = nullptr;
    std::vector<PathState> paths;
    // With at most kAwakeBits paths: bit i set while path i is awake
    // (asleepAt < 0), so that a start tag visits only those. A selector
    // that unites many paths has most of them asleep below its scope.
    std::uint64_t awake = 0;
};

// The tuples of one constraint within one scope element. `values` has a slot per field for the
// node selected now and `valuesCount` tells how many are filled; `sequences` outlives the single
// node, which is how duplicates between nodes are found.
struct IdentityEngine::ValueStore {
    const IdentityConstraint* constraint = nullptr;
    std::vector<FieldValue> values;
    std::size_t valuesCount = 0;
    KeySequenceTable sequences;
};

struct IdentityEngine::Frame {
    bool active = false;
    // The matchers that heard this element's start tag, in stack order.
    std::vector<std::size_t> processed;
    // Those of them that can still change state under this element.
    std::vector<std::size_t> childActive;
};

IdentityEngine::IdentityEngine(std::function<XMLValidator*()> validator) : validator_(std::move(validator)) {}
IdentityEngine::~IdentityEngine() = default;

void IdentityEngine::StartDocument()
{
    for (auto& matcher : matchers_) spareMatchers_.push_back(std::move(matcher));
    matchers_.clear();
    contexts_.clear();
    mayMatch_.clear();
    stores_.clear();
    globalMap_.clear();
    globalMapStack_.clear();
    depth_ = -1;
    content_.clear();
}

const IdentityEngine::CompiledXPath& IdentityEngine::Compiled(const XercesXPath* xpath)
{
    auto found = compiled_.find(xpath);
    if (found != compiled_.end()) return found->second;
    CompiledXPath compiled;
    if (RefVectorOf<XercesLocationPath>* paths = xpath ? xpath->getLocationPaths() : nullptr) {
        for (XMLSize_t i = 0; i < paths->size(); ++i) {
            const XercesLocationPath* location = paths->elementAt(i);
            Path path;
            for (XMLSize_t s = 0; s < location->getStepSize(); ++s) {
                const XercesStep* step = location->getStep(s);
                const XercesNodeTest* test = step->getNodeTest();
                Step compiledStep{step->getAxisType(), static_cast<unsigned short>(test->getType()),
                                  test->getName(), u""};
                // Only a name test without a namespace compares raw names.
                const QName* name = compiledStep.name;
                if (compiledStep.test == XercesNodeTest::NodeType_QNAME && name && name->getURI() == 0)
                    compiledStep.rawName = RawName(name->getPrefix(), name->getLocalPart());
                path.push_back(std::move(compiledStep));
            }
            compiled.paths.push_back(std::move(path));
        }
    }
    compiled.attributeOnly = !compiled.paths.empty();
    for (const Path& path : compiled.paths) {
        std::size_t step = 0;
        while (step < path.size() && path[step].axis == XercesStep::AxisType_SELF) ++step;
        if (step + 1 != path.size() || path[step].axis != XercesStep::AxisType_ATTRIBUTE)
            compiled.attributeOnly = false;
    }
    return compiled_.emplace(xpath, std::move(compiled)).first->second;
}

IdentityEngine::Matcher& IdentityEngine::AddMatcher(const CompiledXPath& xpath)
{
    // A matcher of an ended scope is reused with the storage it has: a
    // selector such as ".//*" starts a field matcher on every element.
    std::unique_ptr<Matcher> matcher;
    if (spareMatchers_.empty()) {
        matcher = std::make_unique<Matcher>();
    } else {
        matcher = std::move(spareMatchers_.back());
        spareMatchers_.pop_back();
        matcher->selector = false;
        matcher->constraint = nullptr;
        matcher->field = nullptr;
        matcher->store = nullptr;
        matcher->scopeDepth = 0;
    }
    matcher->xpath = &xpath;
    matcher->paths.resize(xpath.paths.size());
    matcher->awake =
        xpath.paths.size() >= kAwakeBits ? ~std::uint64_t{0} : (std::uint64_t{1} << xpath.paths.size()) - 1;
    for (PathState& path : matcher->paths) {
        path.currentStep = 0;
        path.noMatch = false;
        path.matched = 0;
        path.asleepAt = -1;
        path.stepStack.clear();
        path.matchedDepth = -1;
    }
    matchers_.push_back(std::move(matcher));
    return *matchers_.back();
}

namespace {

// A name test without a namespace (URI id 0) compares the prefixed text, so there the prefix
// counts; with a namespace, the URI id and local part decide. A test that is neither a name nor a
// namespace accepts every element.
bool ElementMatches(unsigned short test, const QName* name, const std::u16string& rawName, unsigned int uriId,
                    const XMLCh* prefix, const XMLCh* localPart)
{
    if (test == XercesNodeTest::NodeType_QNAME) {
        if (!name->getLocalPart() && !name->getPrefix()) return false;
        if (name->getURI() == 0) return rawName == RawName(prefix, localPart);
        return name->getURI() == uriId && XMLString::equals(name->getLocalPart(), localPart);
    }
    if (test == XercesNodeTest::NodeType_NAMESPACE) return name->getURI() == uriId;
    return true;
}

bool AttributeMatches(unsigned short test, const QName* name, const QName* attribute)
{
    // The library's QName equality, without its lazily built raw names.
    if (test == XercesNodeTest::NodeType_QNAME) {
        // An empty name equals an empty attribute name here, whereas in ElementMatches it matches
        // no element.
        if (!name->getLocalPart() && !name->getPrefix())
            return !attribute->getLocalPart() && !attribute->getPrefix();
        if (name->getURI() == 0)
            return RawName(name->getPrefix(), name->getLocalPart()) ==
                   RawName(attribute->getPrefix(), attribute->getLocalPart());
        return name->getURI() == attribute->getURI() &&
               XMLString::equals(name->getLocalPart(), attribute->getLocalPart());
    }
    if (test == XercesNodeTest::NodeType_NAMESPACE) return name->getURI() == attribute->getURI();
    return true;
}

}  // namespace

// Puts a QName value into a form that does not depend on the prefix: with p bound to urn:u, "p:x"
// has its colon at 1 and becomes "{urn:u}x". When no URI is found the braces stay empty. The value
// must contain a colon; both callers test for it first.
std::u16string IdentityEngine::QualifiedValue(const XMLCh* value) const
{
    const int colon = XMLString::indexOf(value, chColon);
    std::u16string qualified = u"{";
    if (XMLScanner* scanner = ScannerOf::Get(Validator())) {
        if (ValidationContext* context = scanner->getValidationContext()) {
            std::u16string prefix(value, static_cast<std::size_t>(colon));
            if (const XMLCh* uri = context->getURIForPrefix(const_cast<XMLCh*>(prefix.c_str()))) qualified += uri;
        }
    }
    qualified += u'}';
    qualified += value + colon + 1;
    return qualified;
}

// One location path's part of the library's XPathMatcher::startElement.
void IdentityEngine::PathStart(Matcher& matcher, std::size_t i, const SchemaElementDecl& element,
                               unsigned int uriId, const XMLCh* prefix, const RefVectorOf<XMLAttr>& attributes,
                               XMLSize_t attributeCount)
{
    PathState& state = matcher.paths[i];
    if (state.asleepAt >= 0) return;  // the library only counts the depth
    const Path& path = matcher.xpath->paths[i];
    const std::size_t stepSize = path.size();
    const std::size_t startStep = state.currentStep;
    state.stepStack.push_back(startStep);
    auto sleep = [&] {
        state.noMatch = true;
        state.asleepAt = depth_;
    };

    if ((state.matched & kMatchedDescendant) == kMatchedDescendant) state.matched = kMatchedDescendantPrevious;
    while (state.currentStep < stepSize && path[state.currentStep].axis == XercesStep::AxisType_SELF)
        ++state.currentStep;
    if (state.currentStep == stepSize) {
        state.matched = kMatched;
        state.asleepAt = depth_;
        return;
    }
    const std::size_t descendantStep = state.currentStep;
    while (state.currentStep < stepSize && path[state.currentStep].axis == XercesStep::AxisType_DESCENDANT)
        ++state.currentStep;
    const bool sawDescendant = state.currentStep > descendantStep;
    if (state.currentStep == stepSize) return sleep();
    if ((state.currentStep == startStep || state.currentStep > descendantStep) &&
        path[state.currentStep].axis == XercesStep::AxisType_CHILD) {
        const Step& step = path[state.currentStep];
        const XMLCh* localPart = element.getElementName()->getLocalPart();
        if (!ElementMatches(step.test, step.name, step.rawName, uriId, prefix, localPart)) {
            if (state.currentStep > descendantStep) {
                state.currentStep = descendantStep;
                return;
            }
            return sleep();
        }
        ++state.currentStep;
    }
    if (state.currentStep == stepSize) {
        if (sawDescendant) {
            state.currentStep = descendantStep;
            state.matched = kMatchedDescendant;
        } else {
            state.matched = kMatched;
            state.asleepAt = depth_;
        }
        return;
    }
    if (state.currentStep < stepSize && path[state.currentStep].axis == XercesStep::AxisType_ATTRIBUTE) {
        if (attributeCount) {
            const Step& step = path[state.currentStep];
            for (XMLSize_t a = 0; a < attributeCount; ++a) {
                const XMLAttr* attribute = attributes.elementAt(a);
                if (!AttributeMatches(step.test, step.name, attribute->getAttName())) continue;
                ++state.currentStep;
                if (state.currentStep == stepSize) {
                    state.matched = kMatchedAttribute;
                    state.asleepAt = depth_;
                    const SchemaAttDef* definition =
                        element.getAttDef(attribute->getName(), static_cast<int>(attribute->getURIId()));
                    DatatypeValidator* type = definition ? definition->getDatatypeValidator() : nullptr;
                    const XMLCh* value = attribute->getValue();
                    if (type && type->getType() == DatatypeValidator::QName &&
                        XMLString::indexOf(value, chColon) != -1)
                        Matched(matcher, QualifiedValue(value).c_str(), type, false, element);
                    else
                        Matched(matcher, value, type, false, element);
                }
                break;
            }
        }
        if ((state.matched & kMatched) != kMatched) {
            if (state.currentStep > descendantStep) {
                state.currentStep = descendantStep;
                return;
            }
            return sleep();
        }
    }
    if ((state.matched & kMatchedDescendant) == kMatched) state.asleepAt = depth_;
}

void IdentityEngine::MatcherStart(std::size_t index, const SchemaElementDecl& element, unsigned int uriId,
                                  const XMLCh* prefix, const RefVectorOf<XMLAttr>& attributes,
                                  XMLSize_t attributeCount)
{
    Matcher& matcher = *matchers_[index];
    if (matcher.paths.size() <= kAwakeBits) {
        // In index order, as the library runs them; a path asleep here
        // would only count the depth.
        for (std::uint64_t bits = matcher.awake; bits; bits &= bits - 1) {
            const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(bits));
            PathStart(matcher, i, element, uriId, prefix, attributes, attributeCount);
            if (matcher.paths[i].asleepAt >= 0) matcher.awake &= ~(std::uint64_t{1} << i);
        }
    } else {
        for (std::size_t i = 0; i < matcher.paths.size(); ++i)
            PathStart(matcher, i, element, uriId, prefix, attributes, attributeCount);
    }
    if (!matcher.selector) return;
    const int elementDepth = depth_ - matcher.scopeDepth + 1;
    for (PathState& state : matcher.paths) {
        unsigned char matched = 0;
        if ((state.matched & kMatched) == kMatched &&
            (state.matched & kMatchedDescendantPrevious) != kMatchedDescendantPrevious)
            matched = state.matched;
        if ((state.matchedDepth == -1 && (matched & kMatched) == kMatched) ||
            (matched & kMatchedDescendant) == kMatchedDescendant) {
            const IdentityConstraint* constraint = matcher.constraint;
            const int scopeDepth = matcher.scopeDepth;
            state.matchedDepth = elementDepth;
            // The library starts the scope once per field, each time anew.
            for (XMLSize_t f = 0; f < constraint->getFieldCount(); ++f)
                if (ValueStore* store = StoreFor(constraint->getFieldAt(f)->getIdentityConstraint(), scopeDepth))
                    StartValueScope(*store);
            for (XMLSize_t f = 0; f < constraint->getFieldCount(); ++f) {
                // ".//*" selects every element, and most have no id: a
                // matcher that would only fall asleep here is not made.
                if (FieldCannotMatch(constraint->getFieldAt(f), attributes, attributeCount)) continue;
                const std::size_t field = ActivateField(constraint->getFieldAt(f), scopeDepth);
                frames_[static_cast<std::size_t>(depth_)].processed.push_back(field);
                MatcherStart(field, element, uriId, prefix, attributes, attributeCount);
            }
            break;
        }
    }
}

// A field matcher's state only matters through the values it finds; the
// per-field "may still match" flag it sets is read only when a value is
// found, right after an activation of the same field set it again (an
// attribute path finds its value at the activation's own start tag).
bool IdentityEngine::FieldCannotMatch(const IC_Field* field, const RefVectorOf<XMLAttr>& attributes,
                                      XMLSize_t attributeCount)
{
    const CompiledXPath& xpath = Compiled(field->getXPath());
    if (!xpath.attributeOnly) return false;
    for (const Path& path : xpath.paths) {
        const Step& step = path.back();
        for (XMLSize_t a = 0; a < attributeCount; ++a)
            if (AttributeMatches(step.test, step.name, attributes.elementAt(a)->getAttName())) return false;
    }
    return true;
}

std::size_t IdentityEngine::ActivateField(const IC_Field* field, int scopeDepth)
{
    Matcher& matcher = AddMatcher(Compiled(field->getXPath()));
    matcher.field = field;
    matcher.store = StoreFor(field->getIdentityConstraint(), scopeDepth);
    matcher.scopeDepth = scopeDepth;
    mayMatch_[field] = true;
    return matchers_.size() - 1;
}

void IdentityEngine::MatcherEnd(std::size_t index, const SchemaElementDecl& element, DatatypeValidator* actualType)
{
    Matcher& matcher = *matchers_[index];
    for (std::size_t i = 0; i < matcher.paths.size(); ++i) {
        PathState& state = matcher.paths[i];
        if (state.asleepAt >= 0 && state.asleepAt < depth_) continue;
        state.currentStep = state.stepStack.back();
        state.stepStack.pop_back();
        state.asleepAt = -1;
        if (i < kAwakeBits) matcher.awake |= std::uint64_t{1} << i;
        if (state.noMatch) {
            state.noMatch = false;
            continue;
        }
        if (state.matched == 0) continue;
        if ((state.matched & kMatchedAttribute) == kMatchedAttribute) {
            state.matched = 0;
            continue;
        }
        DatatypeValidator* type = actualType ? actualType : element.getDatatypeValidator();
        const bool nillable = (element.getMiscFlags() & SchemaSymbols::XSD_NILLABLE) != 0;
        if (type && type->getType() == DatatypeValidator::QName &&
            XMLString::indexOf(content_.c_str(), chColon) != -1)
            Matched(matcher, QualifiedValue(content_.c_str()).c_str(), type, nillable, element);
        else
            Matched(matcher, content_.c_str(), type, nillable, element);
        state.matched = 0;
    }
    if (!matcher.selector) return;
    const int elementDepth = depth_ - matcher.scopeDepth + 1;
    for (PathState& state : matcher.paths) {
        if (elementDepth == state.matchedDepth) {
            state.matchedDepth = -1;
            if (ValueStore* store = StoreFor(matcher.constraint, matcher.scopeDepth)) EndValueScope(*store);
            break;
        }
    }
}

void IdentityEngine::Matched(Matcher& matcher, const XMLCh* value, DatatypeValidator* type, bool nillable,
                             const SchemaElementDecl& element)
{
    if (matcher.selector || !matcher.store) return;
    const IdentityConstraint* constraint = matcher.field->getIdentityConstraint();
    if (nillable && constraint->getType() == IdentityConstraint::ICType_KEY)
        Validator().emitError(XMLValid::IC_KeyMatchesNillable, constraint->getElementName());
    AddValue(*matcher.store, matcher.field, type, value, element);
    mayMatch_[matcher.field] = false;
}

// The depth is part of the key, so a constraint whose element is nested in itself has a separate
// store at each level. Returns null when there is no store.
IdentityEngine::ValueStore* IdentityEngine::StoreFor(const IdentityConstraint* constraint, int scopeDepth)
{
    auto found = stores_.find(StoreKey{constraint, scopeDepth});
    return found == stores_.end() ? nullptr : found->second.get();
}

XMLFileLoc IdentityEngine::CurrentLine() const
{
    XMLScanner* scanner = ScannerOf::Get(Validator());
    const Locator* locator = scanner ? scanner->getLocator() : nullptr;
    return locator ? locator->getLineNumber() : 0;
}

void IdentityEngine::AddValue(ValueStore& store, const IC_Field* field, DatatypeValidator* type,
                              const XMLCh* value, const SchemaElementDecl& element)
{
    auto may = mayMatch_.find(field);
    if (may != mayMatch_.end() && !may->second) Validator().emitError(XMLValid::IC_FieldMultipleMatch);
    std::size_t index = kNone;
    for (std::size_t i = 0; i < store.values.size(); ++i)
        if (store.values[i].field == field) {
            index = i;
            break;
        }
    if (index == kNone) {
        Validator().emitError(XMLValid::IC_UnknownField);
        return;
    }
    FieldValue& slot = store.values[index];
    if (!slot.type && !slot.hasValue) ++store.valuesCount;
    slot.type = type;
    slot.hasValue = value != nullptr;
    slot.value = value ? value : u"";
    if (store.valuesCount == store.values.size()) {
        KeySequence& sequence = scratchSequence_;
        MakeKeySequence(store.values, sequence);
        const short kind = store.constraint->getType();
        // A reference keeps its element for the note on a missing key.
        Origin origin{OriginLine(CurrentLine()), kind == IdentityConstraint::ICType_KEYREF ? &element : nullptr};
        Origin first;
        if (store.sequences.ContainsThenPut(sequence, origin, &first)) {
            duplicateNote_ = u"the value '";
            for (std::size_t i = 0; i < store.values.size(); ++i)
                duplicateNote_ += (i ? u"', '" : u"") + store.values[i].value;
            const XMLCh* name = store.constraint->getIdentityConstraintName();
            duplicateNote_ +=
                u"' is used twice where " +
                std::u16string(kind == IdentityConstraint::ICType_KEY ? u"key" : u"unique constraint") + u" '" +
                std::u16string(name ? name : u"") + u"' requires each to be used once";
            if (first.line) duplicateNote_ += u" (first used at line " + Decimal(first.line) + u")";
            duplicateNote_ += u": give one of them another value";
            if (kind == IdentityConstraint::ICType_UNIQUE)
                Validator().emitError(XMLValid::IC_DuplicateUnique, store.constraint->getElementName());
            else if (kind == IdentityConstraint::ICType_KEY)
                Validator().emitError(XMLValid::IC_DuplicateKey, store.constraint->getElementName());
        }
    }
}

// Empties the slots for the next selected node but leaves `sequences`, against which the new tuple
// is compared. Slots are created on first use, and repeated calls have the same effect as one.
void IdentityEngine::StartValueScope(ValueStore& store)
{
    store.valuesCount = 0;
    const IdentityConstraint* constraint = store.constraint;
    for (XMLSize_t i = 0; i < constraint->getFieldCount(); ++i) {
        const IC_Field* field = constraint->getFieldAt(i);
        bool found = false;
        for (FieldValue& value : store.values)
            if (value.field == field) {
                value.type = nullptr;
                value.hasValue = false;
                value.value.clear();
                found = true;
                break;
            }
        if (!found) {
            FieldValue value;
            value.field = field;
            store.values.push_back(value);
        }
    }
}

void IdentityEngine::EndValueScope(ValueStore& store)
{
    const IdentityConstraint* constraint = store.constraint;
    if (store.valuesCount == 0) {
        if (constraint->getType() == IdentityConstraint::ICType_KEY)
            Validator().emitError(XMLValid::IC_AbsentKeyValue, constraint->getElementName());
        return;
    }
    if (store.valuesCount != constraint->getFieldCount() &&
        constraint->getType() == IdentityConstraint::ICType_KEY)
        Validator().emitError(XMLValid::IC_KeyNotEnoughValues, constraint->getElementName(),
                              constraint->getIdentityConstraintName());
}

void IdentityEngine::CheckKeyref(ValueStore& store)
{
    const auto* keyref = static_cast<const IC_KeyRef*>(store.constraint);
    auto key = globalMap_.find(keyref->getKey());
    if (key == globalMap_.end() || !key->second) {
        Validator().emitError(XMLValid::IC_KeyRefOutOfScope, keyref->getIdentityConstraintName());
        return;
    }
    const KeySequenceTable& keys = key->second->sequences;
    store.sequences.ForEach([&](const KeySequenceTable::Entry& entry) {
        if (keys.Contains(entry)) return;
        const Origin origin = store.sequences.OriginOf(entry);
        referenceNote_.clear();
        if (origin.line) referenceNote_ = u"line " + Decimal(origin.line) + u": ";
        if (origin.element) referenceNote_ += u"'" + std::u16string(origin.element->getBaseName()) + u"' ";
        const XMLCh* keyName = keyref->getKey()->getIdentityConstraintName();
        const XMLCh* keyrefName = keyref->getIdentityConstraintName();
        referenceNote_ += u"refers to id '" + store.sequences.TextOf(entry, u"', '") + u"', but no " +
                          SelectedKinds(*keyref->getKey()) + u" has that id (keyref '" +
                          std::u16string(keyrefName ? keyrefName : u"") + u"' of key '" +
                          std::u16string(keyName ? keyName : u"") + u"')";
        Validator().emitError(XMLValid::IC_KeyNotFound, keyref->getElementName());
    });
}

std::u16string IdentityEngine::SelectedKinds(const IdentityConstraint& key)
{
    const IC_Selector* selector = key.getSelector();
    if (!selector) return u"element";
    std::vector<std::u16string> kinds;
    for (const Path& path : Compiled(selector->getXPath()).paths) {
        if (path.empty()) continue;
        const Step& last = path.back();
        std::u16string kind;
        if (last.test == XercesNodeTest::NodeType_QNAME && last.name && last.name->getLocalPart()) {
            kind = last.name->getLocalPart();
        } else {
            // "SurfaceSet/*": any element there, named by its parent.
            kind = u"element";
            if (path.size() > 1) {
                const Step& parent = path[path.size() - 2];
                if (parent.test == XercesNodeTest::NodeType_QNAME && parent.name && parent.name->getLocalPart())
                    kind += u" of " + std::u16string(parent.name->getLocalPart());
            }
        }
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(std::move(kind));
    }
    if (kinds.empty()) return u"element";
    std::u16string words;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        words += (i == 0 ? u"" : i + 1 == kinds.size() ? u" or " : u", ") + kinds[i];
    return words;
}

namespace {

void Append(KeySequenceTable& into, const KeySequenceTable& from)
{
    if (&into == &from) return;  // every entry is there already
    from.ForEach([&](const KeySequenceTable::Entry& entry) {
        if (!into.Contains(entry)) into.Put(entry);
    });
}

}  // namespace

void IdentityEngine::Transplant(const IdentityConstraint* constraint, int scopeDepth)
{
    if (constraint->getType() == IdentityConstraint::ICType_KEYREF) return;
    ValueStore* values = StoreFor(constraint, scopeDepth);
    auto current = globalMap_.find(constraint);
    if (current != globalMap_.end() && current->second) {
        if (values) Append(current->second->sequences, values->sequences);
    } else {
        // The map holds a pointer to the store, not a copy, so later appends go into the store
        // itself. A null entry is possible and is treated as absent by the readers.
        globalMap_[constraint] = values;
    }
}

// Joins the map set aside at the start tag with what this element's subtree collected, so keys
// travel up to the ancestors whose keyrefs may refer to them.
void IdentityEngine::MergeGlobalMap()
{
    if (globalMapStack_.empty()) return;
    GlobalMap outer = std::move(globalMapStack_.back());
    globalMapStack_.pop_back();
    for (const auto& entry : outer) {
        if (!entry.second) continue;
        auto current = globalMap_.find(entry.first);
        if (current == globalMap_.end() || !current->second)
            globalMap_[entry.first] = entry.second;
        else
            Append(current->second->sequences, entry.second->sequences);
    }
}

// The buffer is emptied at start tags, not at end tags. For an element without child elements it
// therefore holds exactly that element's text when the end tag comes.
void IdentityEngine::Characters(const XMLCh* chars, XMLSize_t length) { content_.append(chars, length); }

void IdentityEngine::StartElement(const SchemaElementDecl& element, unsigned int uriId, const XMLCh* prefix,
                                  const RefVectorOf<XMLAttr>& attributes, XMLSize_t attributeCount)
{
    content_.clear();
    ++depth_;
    if (frames_.size() <= static_cast<std::size_t>(depth_)) frames_.resize(static_cast<std::size_t>(depth_) + 1);
    Frame& frame = frames_[static_cast<std::size_t>(depth_)];
    frame.processed.clear();
    frame.childActive.clear();
    const XMLSize_t count = element.getIdentityConstraintCount();
    frame.active = count || !matchers_.empty();
    if (!frame.active) return;

    globalMapStack_.push_back(std::move(globalMap_));
    globalMap_.clear();
    contexts_.push_back(matchers_.size());
    for (XMLSize_t i = 0; i < count; ++i) {
        IdentityConstraint* constraint = element.getIdentityConstraintAt(i);
        std::unique_ptr<ValueStore>& store = stores_[StoreKey{constraint, depth_}];
        if (!store) {
            store = std::make_unique<ValueStore>();
            store->constraint = constraint;
        } else {
            store->valuesCount = 0;
            store->values.clear();
            store->sequences.Clear();
        }
    }
    if (depth_ > 0) frame.processed = frames_[static_cast<std::size_t>(depth_) - 1].childActive;
    for (XMLSize_t i = 0; i < count; ++i) {
        IdentityConstraint* constraint = element.getIdentityConstraintAt(i);
        IC_Selector* selector = constraint->getSelector();
        if (!selector) continue;
        Matcher& matcher = AddMatcher(Compiled(selector->getXPath()));
        matcher.selector = true;
        matcher.constraint = constraint;
        matcher.scopeDepth = depth_;
        frame.processed.push_back(matchers_.size() - 1);
    }
    // Field matchers that start here are appended to `processed` and hear
    // this start tag from their selector, not from this loop.
    const std::size_t listed = frame.processed.size();
    for (std::size_t j = 0; j < listed; ++j)
        MatcherStart(frames_[static_cast<std::size_t>(depth_)].processed[j], element, uriId, prefix, attributes,
                     attributeCount);

    Frame& after = frames_[static_cast<std::size_t>(depth_)];
    for (std::size_t index : after.processed) {
        const Matcher& matcher = *matchers_[index];
        bool alive = false;
        for (const PathState& state : matcher.paths) {
            if (state.asleepAt < 0) alive = true;
            // A selector path that matched here while another path of the
            // same selector took this node starts its scope on the next
            // element the library shows the selector.
            if (matcher.selector && state.matchedDepth == -1 && (state.matched & kMatched) == kMatched &&
                (state.matched & kMatchedDescendantPrevious) != kMatchedDescendantPrevious)
                alive = true;
            if (alive) break;
        }
        if (alive) after.childActive.push_back(index);
    }
}

void IdentityEngine::EndElement(const SchemaElementDecl& element, DatatypeValidator* actualType)
{
    Frame& frame = frames_[static_cast<std::size_t>(depth_)];
    const std::size_t oldCount = matchers_.size();
    if (oldCount || element.getIdentityConstraintCount()) {
        for (auto it = frame.processed.rbegin(); it != frame.processed.rend(); ++it)
            MatcherEnd(*it, element, actualType);
        std::size_t newCount = oldCount;
        if (!contexts_.empty()) {
            newCount = contexts_.back();
            contexts_.pop_back();
        }
        for (std::size_t j = oldCount; j > newCount; --j) {
            const IdentityConstraint* constraint = matchers_[j - 1]->constraint;
            if (constraint && constraint->getType() != IdentityConstraint::ICType_KEYREF)
                Transplant(constraint, matchers_[j - 1]->scopeDepth);
        }
        for (std::size_t k = oldCount; k > newCount; --k) {
            const IdentityConstraint* constraint = matchers_[k - 1]->constraint;
            if (constraint && constraint->getType() == IdentityConstraint::ICType_KEYREF)
                if (ValueStore* values = StoreFor(constraint, matchers_[k - 1]->scopeDepth)) CheckKeyref(*values);
        }
        MergeGlobalMap();
        while (matchers_.size() > newCount) {
            spareMatchers_.push_back(std::move(matchers_.back()));
            matchers_.pop_back();
        }
    }
    --depth_;
}

}  // namespace QIFValidation
