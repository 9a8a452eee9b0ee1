// Remembering that the rule-check stylesheet compiled, so that a run on an
// unchanged stylesheet set skips the tool's extra start (about 16 ms, a
// tenth of a small document's whole run).
//
// The verdict is kept under the user's cache folder ($XDG_CACHE_HOME or
// ~/.cache, then orvel-qif/; Windows: %LOCALAPPDATA%\orvel-qif), one file
// per set, named by the hash of its key and holding the key itself, which
// is compared byte for byte: the tool's path, size and modification time,
// the stylesheet's path, and the name and whole content of every regular
// file in the stylesheet's folder. Any changed, added or removed file, or
// another tool, is another key, and the tool runs again.
//
// Only "compiled" is remembered (a failure is checked, and its message
// given, every time), and only for a set whose compile-time inputs all lie
// in that folder: every href in its files a plain file name there, and no
// DOCTYPE (whose entities could name other files). Any other set, a folder
// larger than kMaxCachedStylesheetSetBytes, or a cache folder that cannot
// be read or written, means the tool simply runs as without a cache.
// ORVEL_QIF_STYLESHEET_CACHE=0 turns it off.
#ifndef QIF_VALIDATE_STYLESHEET_VERDICT_CACHE_H
#define QIF_VALIDATE_STYLESHEET_VERDICT_CACHE_H

#include <cstddef>
#include <optional>
#include <string>

namespace qifvalidate {

inline constexpr std::size_t kMaxCachedStylesheetSetBytes = 16u << 20;

// The user's cache folder for this program; "" when none is known or the
// cache is turned off.
std::string StylesheetCacheFolder();

// The key of the set of `stylesheet` checked by `tool`; nullopt when the
// set may not be cached (see above).
std::optional<std::string> StylesheetSetKey(const std::string& tool, const std::string& stylesheet);

// Whether `folder` holds the verdict "compiled" for exactly `key`.
bool HasCompiledVerdict(const std::string& folder, const std::string& key);
// Stores it; failures are ignored (the next run checks again).
void StoreCompiledVerdict(const std::string& folder, const std::string& key);

}  // namespace qifvalidate

#endif
