#include "schema/entity_sizes.h"

#include <vector>

namespace QIFValidation {
namespace {

std::uint64_t Add(std::uint64_t a, std::uint64_t b)
{
    return a > EntitySizes::kUnbounded - b ? EntitySizes::kUnbounded : a + b;
}

// One piece of a replacement text: literal characters, or a reference.
struct Reference {
    std::size_t begin;      // of the '&' or '%'
    std::size_t end;        // one past the ';'
    std::u16string target;  // "name" or "%name"
};

bool IsNameStop(char16_t c)
{
    return c == u';' || c == u'&' || c == u'%' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' ||
           c == u'<' || c == u'"' || c == u'\'';
}

// The entity references in a replacement text. Character references were
// replaced when the entity was declared; what looks like one now
// ("&#38;#60;" declared as "&#60;") is counted as its own text, which is
// never less than what it becomes.
std::vector<Reference> ReferencesIn(const std::u16string& text)
{
    std::vector<Reference> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if ((c != u'&' && c != u'%') || i + 1 >= text.size() || text[i + 1] == u'#') continue;
        std::size_t j = i + 1;
        while (j < text.size() && !IsNameStop(text[j])) ++j;
        if (j == i + 1 || j >= text.size() || text[j] != u';') continue;
        const std::u16string name = text.substr(i + 1, j - i - 1);
        found.push_back(Reference{i, j + 1, c == u'%' ? u"%" + name : name});
        i = j;
    }
    return found;
}

}  // namespace

void EntitySizes::Declare(const std::u16string& name, const std::u16string& value)
{
    changed_.clear();
    if (values_.count(name)) return;
    values_.emplace(name, value);
    for (const Reference& reference : ReferencesIn(value)) {
        if (!values_.count(reference.target)) pending_.insert(reference.target);
    }
    if (pending_.erase(name)) {
        // Entities declared earlier refer to this one: their sizes grow.
        sizes_.clear();
        for (const auto& entry : values_) changed_.insert(entry.first);
    } else {
        changed_.insert(name);
    }
}

std::uint64_t EntitySizes::ExpandedSize(const std::u16string& name) const
{
    if (!values_.count(name)) return 0;
    return Compute(name);
}

std::uint64_t EntitySizes::Compute(const std::u16string& name) const
{
    const auto known = sizes_.find(name);
    if (known != sizes_.end()) return known->second;
    if (!inProgress_.insert(name).second) return kUnbounded;

    const std::u16string& value = values_.at(name);
    std::uint64_t size = 0;
    std::size_t literalFrom = 0;
    for (const Reference& reference : ReferencesIn(value)) {
        size = Add(size, reference.begin - literalFrom);
        literalFrom = reference.end;
        if (values_.count(reference.target))
            size = Add(size, Compute(reference.target));
        else
            size = Add(size, reference.end - reference.begin);
    }
    size = Add(size, value.size() - literalFrom);

    inProgress_.erase(name);
    sizes_[name] = size;
    return size;
}

}  // namespace QIFValidation
