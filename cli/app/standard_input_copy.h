// A document read from standard input, kept in a private file for the run.
//
// The library validates files, so "-" is read into a file of its own in a
// private temporary folder first. The copy is bounded: standard input can
// be endless (a device, a pipe that never closes), and a document past
// kMaxStandardInputBytes is refused before anything is validated.
#ifndef QIF_VALIDATE_STANDARD_INPUT_COPY_H
#define QIF_VALIDATE_STANDARD_INPUT_COPY_H

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace qifvalidate {

inline constexpr std::size_t kMaxStandardInputMegabytes = 1024;
inline constexpr std::size_t kMaxStandardInputBytes = kMaxStandardInputMegabytes * 1024 * 1024;
// How messages name a document read from standard input.
inline constexpr const char* kStandardInputName = "<stdin>";

// Copies `in` to the new file `path`, at most `limit` bytes. One line when
// reading or writing fails or `in` holds more than `limit` bytes; the file
// is then removed.
std::optional<std::string> CopyStreamToFile(std::FILE* in, const std::string& path, std::size_t limit);

}  // namespace qifvalidate

#endif
