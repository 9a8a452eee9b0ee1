// The value tables of the identity-constraint engine: the key sequences one
// scope instance of a key, unique or keyref has seen.
//
// Two sequences are the same when the schema types call their values equal:
// the comparison is the XML library's own (the value types' `compare` on the
// nearest type both values derive from). Lookups hash the values' canonical
// forms and search one bucket, with the same bucket count and growth as the
// library's own tables, so that a lookup finds exactly what the library's
// would, even for values whose canonical forms it cannot give.
//
// A document-scoped key holds every id of the document until the document
// ends, so the tables are kept small: almost every QIF key is one integer
// id written in its plain form ("1234": digits, no sign, no leading zero,
// below 2^32), and such an entry is stored as that number and its type
// (9 bytes and its share of the bucket heads) instead of its text. The
// number gives back the exact text, and the library's hash of it is checked
// against the one derived from the number when the entry is made, so the
// compact entry compares and hashes exactly as its text would. Every other
// sequence (several fields, other types or forms, no value) is kept whole.
#ifndef ORVEL_SCHEMA_IDENTITY_VALUES_H
#define ORVEL_SCHEMA_IDENTITY_VALUES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/util/XercesDefs.hpp>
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
// The same into `sequence`, reusing its storage.
void MakeKeySequence(const std::vector<FieldValue>& fields, KeySequence& sequence);

// Where a sequence was first seen, for the notes beside the diagnostics
// about it: the line, and for a reference the element that holds it.
struct Origin {
    // 0: unknown. A line past kLastOriginLine is kept as unknown: lines are
    // kept in 32 bits, as the table's own indexes are.
    std::uint32_t line = 0;
    const xercesc::XMLElementDecl* element = nullptr;
};
constexpr std::uint64_t kLastOriginLine = 0xFFFFFFFFu;
std::uint32_t OriginLine(XMLFileLoc line);

class KeySequenceTable {
public:
    // One entry of a table as ForEach shows it; valid while the table is
    // not changed.
    class Entry {
        friend class KeySequenceTable;
        Entry(const KeySequenceTable& table, std::uint32_t index) : table_(&table), index_(index) {}
        const KeySequenceTable* table_;
        std::uint32_t index_;
    };

    bool Contains(const KeySequence& sequence) const;
    bool Contains(const Entry& entry) const;
    // Adds the sequence, or replaces the equal one already there (whose
    // origin stays: it is where the value was first seen).
    void Put(const KeySequence& sequence, const Origin& origin = {});
    // Contains() and then Put(), as one lookup of the sequence's form; when
    // it was there, `first` (if given) gets its origin.
    bool ContainsThenPut(const KeySequence& sequence, const Origin& origin = {}, Origin* first = nullptr);
    void Put(const Entry& entry);
    Origin OriginOf(const Entry& entry) const;
    // The entry's values as written, `separator` between fields.
    std::u16string TextOf(const Entry& entry, const char16_t* separator) const;
    void Clear();
    bool Empty() const { return count_ == 0; }
    std::size_t Size() const { return count_; }
    // Entries kept in the compact form (see above).
    std::size_t CompactCount() const { return count_ - generalCount_; }
    // In the order the library's table enumerates its entries.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (std::uint32_t head : heads_)
            for (std::uint32_t at = head; at != kNil; at = next_[at]) visit(Entry(*this, at));
    }

private:
    struct Probe;
    static constexpr std::uint32_t kNil = 0xFFFFFFFFu;
    // kind_ of an entry kept whole; a compact entry's kind_ indexes types_.
    static constexpr std::uint8_t kGeneral = 0xFF;

    Probe ProbeOf(const KeySequence& sequence) const;
    Probe ProbeOf(const Entry& entry) const;
    std::size_t BucketOf(const Probe& probe, std::size_t modulus) const;
    std::size_t BucketOfEntry(std::uint32_t index, std::size_t modulus) const;
    bool Same(const Probe& probe, std::uint32_t index) const;
    // Index of the equal entry in the probe's bucket, or kNil.
    std::uint32_t Find(const Probe& probe) const;
    bool ContainsProbe(const Probe& probe) const;
    void PutProbe(const Probe& probe, const Origin& origin);
    void Store(std::uint32_t index, const Probe& probe, bool fresh);
    void Grow();

    // The library's initial bucket count for these tables.
    static constexpr std::size_t kInitialBuckets = 107;
    std::size_t modulus_ = kInitialBuckets;
    std::size_t count_ = 0;
    std::size_t generalCount_ = 0;
    // Each bucket is a chain through next_, newest entry first, as the
    // library's chains are.
    std::vector<std::uint32_t> heads_ = std::vector<std::uint32_t>(kInitialBuckets, kNil);
    std::vector<std::uint32_t> next_;
    // Per entry: the number of a compact entry, or the index into general_.
    std::vector<std::uint32_t> data_;
    std::vector<std::uint8_t> kind_;
    std::vector<xercesc::DatatypeValidator*> types_;
    std::vector<KeySequence> general_;
    // Per entry: Origin::line. The elements only once some entry has one
    // (references keep them, keys do not).
    std::vector<std::uint32_t> lines_;
    std::vector<const xercesc::XMLElementDecl*> elements_;
    // The nearest common base of the last two types compared (compact
    // entries of one table mostly share one or two types).
    mutable xercesc::DatatypeValidator* lastLeft_ = nullptr;
    mutable xercesc::DatatypeValidator* lastRight_ = nullptr;
    mutable xercesc::DatatypeValidator* lastBase_ = nullptr;
    mutable bool lastBaseIsDecimal_ = false;
};

}  // namespace QIFValidation

#endif
