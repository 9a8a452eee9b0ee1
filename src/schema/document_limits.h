// Limits the schema stage puts on a document before anything else reads it.
//
// Real QIF documents stay far below each of them: the 58 public samples nest
// at most 12 elements deep, carry at most 6 attributes on one element and use
// no entities at all. Past a limit the schema stage stops with a fatal error
// at the place where it was reached, and the rule-check tool is not run (the
// document was not read to its end). Each limit keeps a crafted file of a few
// megabytes from costing minutes of time or gigabytes of memory.
#ifndef ORVEL_SCHEMA_DOCUMENT_LIMITS_H
#define ORVEL_SCHEMA_DOCUMENT_LIMITS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

namespace QIFValidation {

// Element nesting. The XML library's namespace lookup costs time in the
// depth for every element, so a deep file (200,000 levels in 1.4 MB) takes
// quadratic time; xsltproc itself stops at 256 levels without --huge.
inline constexpr std::size_t kMaxElementDepth = 256;

// Attributes on one start tag, namespace declarations included. The XML
// library's cost for one tag grows faster than its attributes (namespace
// declarations quadratically), so they are counted in the raw bytes before
// the library reads the tag (start_tag_guard.h).
inline constexpr std::size_t kMaxAttributesPerElement = 256;

// Entity expansion: the characters that entity references may add to the
// document. Counting expansions (the XML library's own limit) is not enough:
// one 1 MB entity referenced 10,000 times is only 10,000 expansions but
// 10 GB of text. The budget is the document's own size times
// kExpansionFactor plus kExpansionAllowance characters.
//
// The XML library builds an attribute value, and the default value of an
// attribute declaration, whole before anything can count it, and does not
// count the expansions in the latter at all. So an entity is judged when it
// is declared, by the most text it could add: its fully expanded size times
// the number of references to it that the file could hold (its size over
// the length of one reference; kMaxEntityExpansions for input that is not a
// regular file). Past the budget the parse stops at that declaration. As a
// second line, the text and attribute values the parser delivers are
// counted against the same budget.
//
// In practice: in a 1 MB file an entity may expand to about 100 characters,
// in a 10 KB file to about 8,000; a document without entities (every real
// QIF file) never comes near the budget, which holds at least four times
// its own size.
inline constexpr std::uint64_t kExpansionFactor = 4;
inline constexpr std::uint64_t kExpansionAllowance = 16u * 1024 * 1024;
// Entity references expanded in one document (the XML library's own count,
// and the bound on references when the document's size is not known).
inline constexpr std::size_t kMaxEntityExpansions = 100000;

// Warnings and errors kept for one document. The one past it becomes a
// fatal error that ends the parse: a document with thousands of errors has
// one mistake repeated, and each costs the parser time and the host memory.
inline constexpr std::size_t kMaxDiagnostics = 10000;

// Thrown from inside the parse (by a handler or the document's input
// stream) when a limit is reached; the schema stage turns it into a fatal
// error at the given place.
struct DocumentLimitReached {
    std::u16string message;
    XMLFileLoc line = 0;
    XMLFileLoc column = 0;
};

std::u16string TooManyAttributesMessage();

}  // namespace QIFValidation

#endif
