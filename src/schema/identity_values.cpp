#include "schema/identity_values.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/datatype/DecimalDatatypeValidator.hpp>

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

// Room for the digits of any 32-bit number and the terminator.
constexpr std::size_t kNumberText = 11;

// The plain decimal form of `number` ("0", "1234"), terminated.
const XMLCh* NumberText(std::uint32_t number, XMLCh (&text)[kNumberText])
{
    XMLCh* at = text + kNumberText - 1;
    *at = 0;
    do {
        *--at = static_cast<XMLCh>(u'0' + number % 10);
        number /= 10;
    } while (number);
    return at;
}

// The number whose plain decimal form `text` is: digits only, no leading
// zero, below 2^32.
bool PlainNumber(const std::u16string& text, std::uint32_t& number)
{
    if (text.empty() || text.size() > kNumberText - 1 || (text[0] == u'0' && text.size() > 1)) return false;
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    if (value > 0xFFFFFFFFu) return false;
    number = static_cast<std::uint32_t>(value);
    return true;
}

// The library's hash of a plain integer under the decimal type, whose
// canonical form is the digits followed by ".0". A compact entry is made
// only where this is the hash the library gave the value.
std::size_t NumberHash(std::uint32_t number)
{
    XMLCh text[kNumberText + 2];
    XMLCh digits[kNumberText];
    const XMLCh* from = NumberText(number, digits);
    XMLCh* to = text;
    while (*from) *to++ = *from++;
    *to++ = u'.';
    *to++ = u'0';
    *to = 0;
    return RawHash(text);
}

// The hash the library gives one field: its canonical form under the
// primitive type, or the text itself where there is none.
std::size_t FieldHash(const FieldValue& value)
{
    if (!value.hasValue) return 0;
    DatatypeValidator* primitive = value.type;
    while (primitive && primitive->getBaseValidator()) primitive = primitive->getBaseValidator();
    MemoryManager* memory = XMLPlatformUtils::fgMemoryManager;
    const XMLCh* canonical =
        primitive ? primitive->getCanonicalRepresentation(value.value.c_str(), memory) : nullptr;
    if (!canonical) return RawHash(value.value.c_str());
    const std::size_t hash = RawHash(canonical);
    memory->deallocate(const_cast<XMLCh*>(canonical));
    return hash;
}

// The nearest type that both derive from, searched as the library does.
DatatypeValidator* CommonBase(DatatypeValidator* left, DatatypeValidator* right)
{
    for (; left; left = left->getBaseValidator()) {
        DatatypeValidator* candidate = right;
        while (candidate && candidate != left) candidate = candidate->getBaseValidator();
        if (candidate) return candidate;
    }
    return nullptr;
}

// One field as the comparison sees it; no text: no value.
struct FieldView {
    DatatypeValidator* type;
    const XMLCh* text;
};

FieldView ViewOf(const FieldValue& value) { return {value.type, value.hasValue ? value.value.c_str() : nullptr}; }

// The library's test for one field: `probe` is the value looked up,
// `entry` the one in the table.
bool SameValue(const FieldView& probe, const FieldView& entry)
{
    const XMLCh* val1 = probe.text;
    const XMLCh* val2 = entry.text;
    DatatypeValidator* dv1 = probe.type;
    DatatypeValidator* dv2 = entry.type;
    if (!dv1 || !dv2) return XMLString::equals(val1, val2);
    const bool empty1 = !val1 || !*val1;
    const bool empty2 = !val2 || !*val2;
    if (empty1 && empty2) return dv1 == dv2;
    if (empty1 || empty2) return false;
    DatatypeValidator* base = CommonBase(dv1, dv2);
    return base && base->compare(val1, val2, XMLPlatformUtils::fgMemoryManager) == 0;
}

// Grows a vector by half its size rather than doubling it: the tables of a
// large document are most of the schema stage's memory.
template <class T>
void Append(std::vector<T>& into, const T& value)
{
    if (into.size() == into.capacity()) into.reserve(into.size() + into.size() / 2 + 16);
    into.push_back(value);
}

}  // namespace

// A sequence looked up or added: compact (one plain integer of a type) or
// a whole sequence kept elsewhere.
struct KeySequenceTable::Probe {
    bool compact = false;
    std::uint32_t number = 0;
    std::size_t numberHash = 0;  // NumberHash(number), compact probes only
    DatatypeValidator* type = nullptr;
    const KeySequence* general = nullptr;
};

KeySequence MakeKeySequence(const std::vector<FieldValue>& fields)
{
    KeySequence sequence;
    MakeKeySequence(fields, sequence);
    return sequence;
}

void MakeKeySequence(const std::vector<FieldValue>& fields, KeySequence& sequence)
{
    sequence.fields = fields;  // keeps the storage `sequence` had
    sequence.hashes.clear();
    for (const FieldValue& value : fields) sequence.hashes.push_back(FieldHash(value));
}

KeySequenceTable::Probe KeySequenceTable::ProbeOf(const KeySequence& sequence) const
{
    Probe probe;
    std::uint32_t number = 0;
    if (sequence.fields.size() == 1 && sequence.hashes.size() == 1 && sequence.fields[0].hasValue &&
        sequence.fields[0].type && PlainNumber(sequence.fields[0].value, number) &&
        sequence.hashes[0] == NumberHash(number)) {
        probe.compact = true;
        probe.number = number;
        probe.numberHash = sequence.hashes[0];
        probe.type = sequence.fields[0].type;
    } else {
        probe.general = &sequence;
    }
    return probe;
}

KeySequenceTable::Probe KeySequenceTable::ProbeOf(const Entry& entry) const
{
    const KeySequenceTable& table = *entry.table_;
    Probe probe;
    const std::uint8_t kind = table.kind_[entry.index_];
    if (kind == kGeneral) {
        probe.general = &table.general_[table.data_[entry.index_]];
    } else {
        probe.compact = true;
        probe.number = table.data_[entry.index_];
        probe.numberHash = NumberHash(probe.number);
        probe.type = table.types_[kind];
    }
    return probe;
}

std::size_t KeySequenceTable::BucketOf(const Probe& probe, std::size_t modulus) const
{
    if (probe.compact) return probe.numberHash % modulus;
    std::size_t sum = 0;
    for (std::size_t hash : probe.general->hashes) sum += hash % modulus;
    return sum % modulus;
}

std::size_t KeySequenceTable::BucketOfEntry(std::uint32_t index, std::size_t modulus) const
{
    return BucketOf(ProbeOf(Entry(*this, index)), modulus);
}

bool KeySequenceTable::Same(const Probe& probe, std::uint32_t index) const
{
    const std::uint8_t kind = kind_[index];
    XMLCh probeText[kNumberText];
    XMLCh entryText[kNumberText];
    if (probe.compact && kind != kGeneral) {
        // Both values are plain integers with a type: the comparison on
        // their nearest common base. Two plain integers compare equal as
        // decimals exactly when they are the same number.
        DatatypeValidator* type = types_[kind];
        if (probe.type != lastLeft_ || type != lastRight_) {
            lastLeft_ = probe.type;
            lastRight_ = type;
            lastBase_ = CommonBase(probe.type, type);
            lastBaseIsDecimal_ = lastBase_ && typeid(*lastBase_) == typeid(DecimalDatatypeValidator);
        }
        if (!lastBase_) return false;
        if (lastBaseIsDecimal_) return probe.number == data_[index];
        return lastBase_->compare(NumberText(probe.number, probeText), NumberText(data_[index], entryText),
                                  XMLPlatformUtils::fgMemoryManager) == 0;
    }
    const KeySequence* entry = kind == kGeneral ? &general_[data_[index]] : nullptr;
    const std::size_t probeSize = probe.compact ? 1 : probe.general->fields.size();
    const std::size_t entrySize = entry ? entry->fields.size() : 1;
    if (probeSize != entrySize) return false;
    for (std::size_t i = 0; i < probeSize; ++i) {
        const FieldView left = probe.compact ? FieldView{probe.type, NumberText(probe.number, probeText)}
                                             : ViewOf(probe.general->fields[i]);
        const FieldView right =
            entry ? ViewOf(entry->fields[i]) : FieldView{types_[kind], NumberText(data_[index], entryText)};
        if (!SameValue(left, right)) return false;
    }
    return true;
}

std::uint32_t KeySequenceTable::Find(const Probe& probe) const
{
    for (std::uint32_t at = heads_[BucketOf(probe, modulus_)]; at != kNil; at = next_[at])
        if (Same(probe, at)) return at;
    return kNil;
}

bool KeySequenceTable::ContainsProbe(const Probe& probe) const { return count_ != 0 && Find(probe) != kNil; }

bool KeySequenceTable::Contains(const KeySequence& sequence) const { return ContainsProbe(ProbeOf(sequence)); }

bool KeySequenceTable::Contains(const Entry& entry) const { return ContainsProbe(ProbeOf(entry)); }

void KeySequenceTable::Grow()
{
    const std::size_t modulus = modulus_ * 2 + 1;
    std::vector<std::uint32_t> heads(modulus, kNil);
    // The library moves each chain's entries, first to last, to the front
    // of their new chains.
    for (std::uint32_t head : heads_) {
        for (std::uint32_t at = head; at != kNil;) {
            const std::uint32_t next = next_[at];
            const std::size_t bucket = BucketOfEntry(at, modulus);
            next_[at] = heads[bucket];
            heads[bucket] = at;
            at = next;
        }
    }
    heads_.swap(heads);
    modulus_ = modulus;
}

void KeySequenceTable::Store(std::uint32_t index, const Probe& probe, bool fresh)
{
    const bool wasGeneral = !fresh && kind_[index] == kGeneral;
    if (probe.compact) {
        std::size_t type = 0;
        while (type < types_.size() && types_[type] != probe.type) ++type;
        if (type < kGeneral) {
            if (type == types_.size()) types_.push_back(probe.type);
            if (wasGeneral) --generalCount_;  // its record stays unused until the table is cleared
            kind_[index] = static_cast<std::uint8_t>(type);
            data_[index] = probe.number;
            return;
        }
    }
    // Kept whole: a compact probe this table has no type slot for left is
    // written out again with the hash it was checked against.
    KeySequence written;
    const KeySequence* sequence = probe.general;
    if (probe.compact) {
        XMLCh text[kNumberText];
        FieldValue value;
        value.type = probe.type;
        value.hasValue = true;
        value.value = NumberText(probe.number, text);
        written.fields.push_back(value);
        written.hashes.push_back(NumberHash(probe.number));
        sequence = &written;
    }
    if (wasGeneral) {
        general_[data_[index]] = *sequence;
        return;
    }
    kind_[index] = kGeneral;
    data_[index] = static_cast<std::uint32_t>(general_.size());
    general_.push_back(*sequence);
    ++generalCount_;
}

std::uint32_t OriginLine(XMLFileLoc line) { return line > kLastOriginLine ? 0 : static_cast<std::uint32_t>(line); }

void KeySequenceTable::PutProbe(const Probe& probe, const Origin& origin)
{
    // Grown before the lookup, even when the sequence is there already, as
    // the library does: the bucket count decides what a lookup can find.
    if (count_ >= modulus_ * 3 / 4) Grow();
    const std::uint32_t found = Find(probe);
    if (found != kNil) {
        Store(found, probe, false);
        return;
    }
    if (next_.size() >= kNil) throw std::bad_alloc();
    const std::uint32_t index = static_cast<std::uint32_t>(next_.size());
    const std::size_t bucket = BucketOf(probe, modulus_);
    Append(next_, heads_[bucket]);
    Append(data_, std::uint32_t{0});
    Append(kind_, kGeneral);
    Store(index, probe, true);
    Append(lines_, origin.line);
    if (origin.element || !elements_.empty()) {
        elements_.resize(index, nullptr);
        Append(elements_, origin.element);
    }
    heads_[bucket] = index;
    ++count_;
}

void KeySequenceTable::Put(const KeySequence& sequence, const Origin& origin)
{
    PutProbe(ProbeOf(sequence), origin);
}

bool KeySequenceTable::ContainsThenPut(const KeySequence& sequence, const Origin& origin, Origin* first)
{
    const Probe probe = ProbeOf(sequence);
    const std::uint32_t found = count_ == 0 ? kNil : Find(probe);
    if (found != kNil && first) *first = OriginOf(Entry(*this, found));
    PutProbe(probe, origin);
    return found != kNil;
}

void KeySequenceTable::Put(const Entry& entry) { PutProbe(ProbeOf(entry), entry.table_->OriginOf(entry)); }

Origin KeySequenceTable::OriginOf(const Entry& entry) const
{
    const std::uint32_t at = entry.index_;
    Origin origin;
    if (at < lines_.size()) origin.line = lines_[at];
    if (at < elements_.size()) origin.element = elements_[at];
    return origin;
}

std::u16string KeySequenceTable::TextOf(const Entry& entry, const char16_t* separator) const
{
    const std::uint32_t at = entry.index_;
    if (kind_[at] != kGeneral) {
        XMLCh text[kNumberText];
        return NumberText(data_[at], text);
    }
    std::u16string text;
    const KeySequence& sequence = general_[data_[at]];
    for (std::size_t i = 0; i < sequence.fields.size(); ++i) {
        if (i) text += separator;
        text += sequence.fields[i].value;
    }
    return text;
}

void KeySequenceTable::Clear()
{
    // The bucket count stays, as in the library.
    std::fill(heads_.begin(), heads_.end(), kNil);
    next_.clear();
    data_.clear();
    kind_.clear();
    types_.clear();
    general_.clear();
    lines_.clear();
    elements_.clear();
    count_ = 0;
    generalCount_ = 0;
    lastLeft_ = lastRight_ = lastBase_ = nullptr;
    lastBaseIsDecimal_ = false;
}

}  // namespace QIFValidation
