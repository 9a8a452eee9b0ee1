// The fully expanded size of the internal entities a document declares.
//
// An entity's replacement text may refer to other entities ("&b;&b;"), so a
// few short declarations can stand for gigabytes of text. Knowing each
// entity's expanded size when it is declared lets the schema stage refuse a
// document before the XML library expands anything: the library builds an
// attribute value, and the default value of an attribute declaration, whole
// and without counting what it expands.
#ifndef ORVEL_SCHEMA_ENTITY_SIZES_H
#define ORVEL_SCHEMA_ENTITY_SIZES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace QIFValidation {

class EntitySizes {
public:
    // Any size that does not fit, and the size of an entity that refers to
    // itself through others (the XML library reports the recursion).
    static constexpr std::uint64_t kUnbounded = UINT64_MAX;

    // Records an internal entity with its replacement text as declared
    // (character references already replaced, entity references still in
    // it). A general entity's name is plain, a parameter entity's begins
    // with '%'. A later declaration of the same name is ignored, as in XML.
    void Declare(const std::u16string& name, const std::u16string& value);

    // Characters the entity expands to, with every entity declared so far
    // replaced; references to entities not declared yet count as their own
    // text. 0 for an entity that was never declared.
    std::uint64_t ExpandedSize(const std::u16string& name) const;

    // The declared entities whose size Declare() may have changed: the new
    // one, and all when it completes references made before it existed.
    // Each call to Declare() replaces the set.
    const std::unordered_set<std::u16string>& Changed() const { return changed_; }

    std::size_t Count() const { return values_.size(); }

private:
    std::uint64_t Compute(const std::u16string& name) const;

    std::unordered_map<std::u16string, std::u16string> values_;
    // Names referred to by some replacement text before being declared.
    std::unordered_set<std::u16string> pending_;
    std::unordered_set<std::u16string> changed_;
    mutable std::unordered_map<std::u16string, std::uint64_t> sizes_;
    mutable std::unordered_set<std::u16string> inProgress_;
};

}  // namespace QIFValidation

#endif
