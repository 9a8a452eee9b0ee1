// The grammar image: the QIF schema set compiled at build time and stored
// beside it, so that a fresh process loads the compiled set (about 0.1 s)
// instead of compiling its files (about 0.25 s).
//
// The image is `<qifDir>/QIFApplications/QIFDocument.grammar`, made by the
// build (`orvel_grammar_image`) and installed with the resources. It is used
// only when it is exactly what compiling the set's files now would give:
//
//   - the whole file checks against its trailing content hash (so a
//     truncated or damaged image is never handed to the XML library);
//   - it was made by the same XML library version, serialization level and
//     platform word sizes, in this library's image format;
//   - every schema file it was made from (its path relative to the qif
//     dir, its size and its content hash are in the image) is still there
//     with the same size and content.
//
// Anything else, and any failure of the XML library while loading it,
// means the set is compiled from its files as if there were no image. A
// qif dir without an image is the ordinary case for hosts that assemble
// their own resources folder.
//
// The image is trusted as the schema files beside it are: the hashes catch
// damage and stale images, not someone who may write the resources folder.
#ifndef ORVEL_SCHEMA_GRAMMAR_IMAGE_H
#define ORVEL_SCHEMA_GRAMMAR_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "os/file_stamp.h"
#include "schema/xerces_owner.h"

namespace QIFValidation {

// The compiled QIF set makes an image of about 13 MB; a larger file is not
// read at all.
inline constexpr std::uint64_t kMaxGrammarImageBytes = 64ull << 20;

// Where the image for the set under `qifDir` is looked for.
std::string GrammarImagePath(const std::string& qifDir);

enum class GrammarImageStatus {
    Loaded,
    Missing,     // no image (the ordinary case for a folder without one)
    TooLarge,    // over the size limit; not read
    Unreadable,  // not a regular file, or reading it failed
    Damaged,     // truncated, changed bytes, or not an image at all
    OtherBuild,  // another image format, XML library version or platform
    Stale,       // a schema file it was made from changed or is gone
    Refused,     // the XML library failed to load it
};

const char* Describe(GrammarImageStatus status);

struct LoadedGrammarImage {
    GrammarImageStatus status = GrammarImageStatus::Missing;
    // Locked; null unless Loaded.
    GrammarPoolOwner pool;
    // The schema files it was made from, as paths under the qif dir, each
    // with its stamp as it was before its content was checked.
    struct File {
        std::string path;
        os::FileStamp stamp;
    };
    std::vector<File> files;
    // Refused because memory ran out while loading it. Compiling the files
    // instead needs more memory still, and the XML library's clean-up of a
    // schema it ran out of memory in does not survive it.
    bool outOfMemory = false;
};

// Never throws; every failure is a status. `maxBytes` is for tests of the
// limit.
LoadedGrammarImage LoadGrammarImage(const std::string& qifDir, std::uint64_t maxBytes = kMaxGrammarImageBytes);

// Compiles the set under `qifDir` and returns the image bytes; empty with
// `error` set when the set does not compile without a diagnostic, a file
// of the set lies outside `qifDir`, or the XML library fails.
std::string MakeGrammarImage(const std::string& qifDir, std::string& error);

}  // namespace QIFValidation

#endif
