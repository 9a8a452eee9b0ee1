// The schema stage's own check of the schema's identity constraints (key,
// unique, keyref), run in the same parse as the XML library's validation
// with the library's own checking switched off.
//
// It reports what the library reports, in the same words, at the same
// place and in the same order among all other diagnostics: it follows the
// library's rules step by step (which XPath steps a node matches, when a
// field's value counts, which scopes a keyref sees, when each diagnostic is
// given), and emits through the library's validator. What it changes is
// the cost: the library runs every selector of every active scope on every
// start and end tag; here a selector path that cannot match inside an
// element is set aside until that element ends, so that a tag costs only
// the paths still alive under it. Its tables come from the loaded grammar
// (the element declarations' identity constraints and their compiled
// XPaths).
#ifndef ORVEL_SCHEMA_IDENTITY_ENGINE_H
#define ORVEL_SCHEMA_IDENTITY_ENGINE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLValidator.hpp>
#include <xercesc/util/RefVectorOf.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/identity/IdentityConstraint.hpp>
#include <xercesc/validators/schema/identity/XercesXPath.hpp>

#include "schema/identity_values.h"

namespace QIFValidation {

class IdentityEngine {
public:
    // `validator` gives the parse's current validator: every diagnostic
    // goes through it.
    explicit IdentityEngine(std::function<xercesc::XMLValidator*()> validator);
    ~IdentityEngine();
    IdentityEngine(const IdentityEngine&) = delete;
    IdentityEngine& operator=(const IdentityEngine&) = delete;

    void StartDocument();
    // Called where the library activates its constraints: after the
    // element's attributes are validated, before the content handler hears
    // of the element.
    void StartElement(const xercesc::SchemaElementDecl& element, unsigned int uriId, const XMLCh* prefix,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t attributeCount);
    void Characters(const XMLCh* chars, XMLSize_t length);
    // A start tag the engine does not check still starts a new text run,
    // as in the library.
    void OtherStartTag() { content_.clear(); }
    // Called where the library deactivates them: after the element's
    // content is validated, before the content handler hears of its end.
    // `actualType`: the simple type the library would give the element's
    // value there (null: the declaration's own).
    void EndElement(const xercesc::SchemaElementDecl& element, xercesc::DatatypeValidator* actualType);

    // What the last duplicate-value error stands for, in words: the value,
    // the constraint's name and the line where the value was first used
    // (the library's text names none of them).
    const std::u16string& DuplicateNote() const { return duplicateNote_; }
    // What the last "key not found" error stands for: the reference's line
    // and element, the value no key holds, and what the key collects (the
    // library gives that error where the key's scope ends, naming none).
    const std::u16string& ReferenceNote() const { return referenceNote_; }

private:
    std::u16string duplicateNote_;
    std::u16string referenceNote_;
    struct Step {
        unsigned short axis;
        unsigned short test;
        const xercesc::QName* name;
        std::u16string rawName;  // for names without a namespace
    };
    using Path = std::vector<Step>;
    struct CompiledXPath {
        std::vector<Path> paths;
        // Every path is self steps and then one attribute step: as a
        // field's path it can match only at the start tag of the node its
        // selector chose, and only through one of that tag's attributes.
        bool attributeOnly = false;
    };
    struct PathState;
    struct Matcher;
    struct ValueStore;
    struct Frame;

    const CompiledXPath& Compiled(const xercesc::XercesXPath* xpath);
    Matcher& AddMatcher(const CompiledXPath& xpath);
    void PathStart(Matcher& matcher, std::size_t pathIndex, const xercesc::SchemaElementDecl& element,
                   unsigned int uriId, const XMLCh* prefix,
                   const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t attributeCount);
    void MatcherStart(std::size_t index, const xercesc::SchemaElementDecl& element, unsigned int uriId,
                      const XMLCh* prefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                      XMLSize_t attributeCount);
    void MatcherEnd(std::size_t index, const xercesc::SchemaElementDecl& element,
                    xercesc::DatatypeValidator* actualType);
    void Matched(Matcher& matcher, const XMLCh* value, xercesc::DatatypeValidator* type, bool nillable,
                 const xercesc::SchemaElementDecl& element);
    std::u16string QualifiedValue(const XMLCh* value) const;
    std::size_t ActivateField(const xercesc::IC_Field* field, int scopeDepth);
    // True when the field's path cannot match at this start tag and could
    // not match later either; its matcher would change nothing.
    bool FieldCannotMatch(const xercesc::IC_Field* field, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                          XMLSize_t attributeCount);
    ValueStore* StoreFor(const xercesc::IdentityConstraint* constraint, int scopeDepth);
    void AddValue(ValueStore& store, const xercesc::IC_Field* field, xercesc::DatatypeValidator* type,
                  const XMLCh* value, const xercesc::SchemaElementDecl& element);
    // The line the parse is at: where a field's value is found.
    XMLFileLoc CurrentLine() const;
    // What a key's selector picks, in words ("DatumDefinition or
    // ExternalQIFDocument").
    std::u16string SelectedKinds(const xercesc::IdentityConstraint& key);
    void StartValueScope(ValueStore& store);
    void EndValueScope(ValueStore& store);
    void CheckKeyref(ValueStore& store);
    void Transplant(const xercesc::IdentityConstraint* constraint, int scopeDepth);
    void MergeGlobalMap();

    xercesc::XMLValidator& Validator() const { return *validator_(); }
    std::function<xercesc::XMLValidator*()> validator_;
    std::unordered_map<const xercesc::XercesXPath*, CompiledXPath> compiled_;
    std::vector<std::unique_ptr<Matcher>> matchers_;
    std::vector<std::unique_ptr<Matcher>> spareMatchers_;
    std::vector<std::size_t> contexts_;
    // Per field: it may still match in its selected node (the library keys
    // this by field, not by field instance).
    std::unordered_map<const xercesc::IC_Field*, bool> mayMatch_;
    struct StoreKey {
        const xercesc::IdentityConstraint* constraint;
        int depth;
        bool operator==(const StoreKey& other) const
        {
            return constraint == other.constraint && depth == other.depth;
        }
    };
    struct StoreKeyHash {
        std::size_t operator()(const StoreKey& key) const
        {
            return std::hash<const void*>()(key.constraint) * 31 + static_cast<std::size_t>(key.depth);
        }
    };
    std::unordered_map<StoreKey, std::unique_ptr<ValueStore>, StoreKeyHash> stores_;
    using GlobalMap = std::unordered_map<const xercesc::IdentityConstraint*, ValueStore*>;
    GlobalMap globalMap_;
    std::vector<GlobalMap> globalMapStack_;
    std::vector<Frame> frames_;
    int depth_ = -1;
    std::u16string content_;
    // The sequence being added, kept so that its storage is reused.
    KeySequence scratchSequence_;
};

}  // namespace QIFValidation

#endif
