// Compiles the QIF schema set under a qif dir before any document is
// validated against it.
//
// A set with a missing or broken file makes every document fail with
// hundreds of errors that name the document (at lines beyond its end)
// rather than the set. Compiled once here, the first problem is named where
// it is: the schema file, its line and what is wrong.
//
// Files come only from the disk, as the validator itself reads the set:
// includes and imports relative to the file that names them; a remote
// import from the local copy of the same name in QIFLibrary/ (the XML
// Signature schema); a remote DTD named by a schema file is skipped. The
// network is never used.
#ifndef QIF_VALIDATE_SCHEMA_SET_CHECK_H
#define QIF_VALIDATE_SCHEMA_SET_CHECK_H

#include <cstddef>
#include <optional>
#include <string>

namespace qifvalidate {

// The largest schema file read. The largest file of the QIF 3 set
// (QIFLibrary/Features.xsd) is 0.85 MB; 16 MiB is twenty times that and
// keeps a wrong file (a disk image named .xsd) from taking the memory.
inline constexpr std::size_t kMaxSchemaFileBytes = std::size_t{16} * 1024 * 1024;

// The first error or fatal error of compiling QIFApplications/QIFDocument.xsd
// under `qifDir`, as "FILE:LINE:COLUMN: MESSAGE" with FILE relative to
// `qifDir` where it lies below it; nothing for a set that compiles (warnings
// are allowed, as they are for documents).
std::optional<std::string> SchemaSetProblem(const std::string& qifDir);

}  // namespace qifvalidate

#endif
