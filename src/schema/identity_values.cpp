#include "schema/identity_values.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace QIFValidation {
namespace {

// The library's string hash before the modulus is applied; 0 for no text.
std::size_t RawHash(const XMLCh* text)
{
    if (!text || !*text) return 0;
    std::size_t hash = static_cast<std::size_t>(*text++);
    while (*text) hash = (hash * 38) + (hash >> 24) + static_cast<std::size_t>(*text++);
    return hash;
}

// The hash the library gives one field: its canonical form under the
// primitive type, or the text itself where there is none.
std::size_t FieldHash(const FieldValue& value)
{
    if (!value.hasValue) return 0;
    DatatypeValidator* primitive = value.type;
    while (primitive && primitive->getBaseValidator()) primitive = primitive->getBaseValidator();
    MemoryManager* memory = XMLPlatformUtils::fgMemoryManager;
    const XMLCh* canonical = primitive ? primitive->getCanonicalRepresentation(value.value.c_str(), memory) : nullptr;
    if (!canonical) return RawHash(value.value.c_str());
    const std::size_t hash = RawHash(canonical);
    memory->deallocate(const_cast<XMLCh*>(canonical));
    return hash;
}

const XMLCh* TextOf(const FieldValue& value) { return value.hasValue ? value.value.c_str() : nullptr; }

// The library's test for one field: `probe` is the value looked up,
// `entry` the one in the table.
bool SameValue(const FieldValue& probe, const FieldValue& entry)
{
    const XMLCh* val1 = TextOf(probe);
    const XMLCh* val2 = TextOf(entry);
    DatatypeValidator* dv1 = probe.type;
    DatatypeValidator* dv2 = entry.type;
    if (!dv1 || !dv2) return XMLString::equals(val1, val2);
    const bool empty1 = !val1 || !*val1;
    const bool empty2 = !val2 || !*val2;
    if (empty1 && empty2) return dv1 == dv2;
    if (empty1 || empty2) return false;
    for (DatatypeValidator* left = dv1; left; left = left->getBaseValidator()) {
        DatatypeValidator* right = dv2;
        while (right && right != left) right = right->getBaseValidator();
        if (right) return right->compare(val1, val2, XMLPlatformUtils::fgMemoryManager) == 0;
    }
    return false;
}

bool SameSequence(const KeySequence& probe, const KeySequence& entry)
{
    if (probe.fields.size() != entry.fields.size()) return false;
    for (std::size_t i = 0; i < probe.fields.size(); ++i)
        if (!SameValue(probe.fields[i], entry.fields[i])) return false;
    return true;
}

}  // namespace

KeySequence MakeKeySequence(const std::vector<FieldValue>& fields)
{
    KeySequence sequence;
    sequence.fields = fields;
    sequence.hashes.reserve(fields.size());
    for (const FieldValue& value : fields) sequence.hashes.push_back(FieldHash(value));
    return sequence;
}

std::size_t KeySequenceTable::BucketOf(const KeySequence& sequence, std::size_t modulus) const
{
    std::size_t sum = 0;
    for (std::size_t hash : sequence.hashes) sum += hash % modulus;
    return sum % modulus;
}

std::size_t KeySequenceTable::Find(const KeySequence& sequence) const
{
    const std::vector<std::size_t>& bucket = buckets_[BucketOf(sequence, modulus_)];
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
        if (SameSequence(sequence, entries_[*it])) return *it;
    return std::string::npos;
}

bool KeySequenceTable::Contains(const KeySequence& sequence) const
{
    return count_ != 0 && Find(sequence) != std::string::npos;
}

void KeySequenceTable::Grow()
{
    const std::size_t modulus = modulus_ * 2 + 1;
    std::vector<std::vector<std::size_t>> buckets(modulus);
    for (const std::vector<std::size_t>& bucket : buckets_)
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
            buckets[BucketOf(entries_[*it], modulus)].push_back(*it);
    buckets_.swap(buckets);
    modulus_ = modulus;
}

void KeySequenceTable::Put(const KeySequence& sequence)
{
    // Grown before the lookup, even when the sequence is there already, as
    // the library does: the bucket count decides what a lookup can find.
    if (count_ >= modulus_ * 3 / 4) Grow();
    const std::size_t found = Find(sequence);
    if (found != std::string::npos) {
        entries_[found] = sequence;
        return;
    }
    entries_.push_back(sequence);
    buckets_[BucketOf(sequence, modulus_)].push_back(entries_.size() - 1);
    ++count_;
}

void KeySequenceTable::Clear()
{
    // The bucket count stays, as in the library.
    for (std::vector<std::size_t>& bucket : buckets_) bucket.clear();
    entries_.clear();
    count_ = 0;
}

}  // namespace QIFValidation
