// The value tables of the identity-constraint engine: the key sequences one
// scope instance of a key, unique or keyref has seen.
//
// Two sequences are the same when the schema types call their values equal:
// the comparison is the XML library's own (the value types' `compare` on the
// nearest type both values derive from). Lookups hash the values' canonical
// forms and search one bucket, with the same bucket count and growth as the
// library's own tables, so that a lookup finds exactly what the library's
// would, even for values whose canonical forms it cannot give.
#ifndef ORVEL_SCHEMA_IDENTITY_VALUES_H
#define ORVEL_SCHEMA_IDENTITY_VALUES_H

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include <xercesc/validators/datatype/DatatypeValidator.hpp>
#include <xercesc/validators/schema/identity/IC_Field.hpp>

namespace QIFValidation {

// One field's value in a key sequence; a field without a value yet has
// neither type nor value.
struct FieldValue {
    const xercesc::IC_Field* field = nullptr;
    xercesc::DatatypeValidator* type = nullptr;
    bool hasValue = false;
    std::u16string value;
};

// A key sequence with the per-field hash of each value's canonical form
// (computed once: the library recomputes it on every lookup).
struct KeySequence {
    std::vector<FieldValue> fields;
    std::vector<std::size_t> hashes;
};

KeySequence MakeKeySequence(const std::vector<FieldValue>& fields);

class KeySequenceTable {
public:
    bool Contains(const KeySequence& sequence) const;
    // Adds the sequence, or replaces the equal one already there.
    void Put(const KeySequence& sequence);
    void Clear();
    bool Empty() const { return count_ == 0; }
    // In the order the library's table enumerates its entries.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const std::vector<std::size_t>& bucket : buckets_)
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) visit(entries_[*it]);
    }

private:
    std::size_t BucketOf(const KeySequence& sequence, std::size_t modulus) const;
    // Index into entries_ of the equal sequence in its bucket, or npos.
    std::size_t Find(const KeySequence& sequence) const;
    void Grow();

    // The library's initial bucket count for these tables.
    static constexpr std::size_t kInitialBuckets = 107;
    std::size_t modulus_ = kInitialBuckets;
    std::size_t count_ = 0;
    // Each bucket lists entry indices oldest first; the library's chains
    // are newest first, hence the reverse walks.
    std::vector<std::vector<std::size_t>> buckets_ = std::vector<std::vector<std::size_t>>(kInitialBuckets);
    std::deque<KeySequence> entries_;
};

}  // namespace QIFValidation

#endif
