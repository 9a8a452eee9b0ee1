// The built-in xs:double type with a fast path for the values it accepts.
//
// The XML library checks each double by building a number object from it
// (a copy of the text, a transcoding to the local code page, a conversion
// to binary); a QIF model holds millions of doubles in lists of points, and
// that check was a quarter of the schema stage. The built-in type has no
// facets, so its verdict depends on the lexical form alone: a value of the
// plain decimal or scientific form, or INF, -INF or NaN, is accepted here
// from its characters; every other value goes through the library's own
// check, so what it rejects, and the message it gives, stay the library's.
#ifndef ORVEL_SCHEMA_FAST_DOUBLE_VALIDATOR_H
#define ORVEL_SCHEMA_FAST_DOUBLE_VALIDATOR_H

#include <xercesc/validators/datatype/DoubleDatatypeValidator.hpp>

namespace QIFValidation {

// True when `text` is, character for character, a double the library
// accepts: [+-]? digits with at most one '.' (at least one digit), then
// optionally [eE][+-]? digits; or INF, -INF, NaN. False means "ask the
// library", not "invalid".
bool PlainDoubleLexicalForm(const XMLCh* text);

class FastDoubleValidator : public xercesc::DoubleDatatypeValidator {
public:
    explicit FastDoubleValidator(xercesc::MemoryManager* memory);
    void validate(const XMLCh* content, xercesc::ValidationContext* context,
                  xercesc::MemoryManager* memory) override;
};

// Puts a FastDoubleValidator in the library's built-in type registry in
// place of its double type, so that every schema compiled or loaded from a
// grammar image afterwards uses it (the registry is the library's, shared
// by the process). The library's own double validator is kept alive, as
// grammars made earlier may point to it. Done only when the library was
// started just now by this library, so that no other thread can be using
// the registry; returns whether it was done.
bool InstallFastDoubleValidator();

// Off: every double goes through the library's own check, as without the
// install (for tests that compare the two on whole documents). On by
// default.
void UseFastDoubles(bool enabled);

// The library's own double validator, as it was before the install (the
// registry's entry when no install happened); for tests that compare the two.
xercesc::DatatypeValidator* LibraryDoubleValidator();

}  // namespace QIFValidation

#endif
