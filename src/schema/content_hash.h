// A fast 64-bit hash of bytes (XXH64, seed 0), to tell whether a file's
// content is the one a stored key was made from.
//
// It is not a cryptographic hash: it guards against files that changed or
// were damaged, not against someone who may write the files it checks
// (whoever can write the QIF resources folder can change the schema set
// itself). It reads some 5 GB/s, so the 13 MB grammar image and the schema
// set it was made from are checked in a few milliseconds.
#ifndef ORVEL_SCHEMA_CONTENT_HASH_H
#define ORVEL_SCHEMA_CONTENT_HASH_H

#include <cstddef>
#include <cstdint>

namespace QIFValidation {

std::uint64_t ContentHash(const void* data, std::size_t size);

}  // namespace QIFValidation

#endif
