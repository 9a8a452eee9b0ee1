#include "stylesheet_verdict_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace qifvalidate {

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::string& utf8) { return fs::u8path(utf8); }

bool ReadWhole(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void PutField(std::string& key, const std::string& field)
{
    key += std::to_string(field.size());
    key += ':';
    key += field;
    key += '\n';
}

// FNV-1a: the file name only; the key itself is compared whole.
std::string HashName(const std::string& key)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    static const char kHex[] = "0123456789abcdef";
    std::string name = "stylesheet-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xf];
    return name;
}

// Every href value in `text` is a plain file name that `names` holds, and
// there is no DOCTYPE.
bool NamesOnlyFilesOf(const std::string& text, const std::vector<std::string>& names)
{
    if (text.find("<!DOCTYPE") != std::string::npos) return false;
    for (std::size_t at = text.find("href"); at != std::string::npos; at = text.find("href", at + 4)) {
        std::size_t i = at + 4;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
        if (i >= text.size() || text[i] != '=') continue;
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
        const std::size_t end = text.find(text[i], i + 1);
        if (end == std::string::npos) return false;
        const std::string value = text.substr(i + 1, end - i - 1);
        if (value.find_first_of("/\\:&%") != std::string::npos) return false;
        if (std::find(names.begin(), names.end(), value) == names.end()) return false;
    }
    return true;
}

}  // namespace

std::string StylesheetCacheFolder()
{
    const char* off = std::getenv("ORVEL_QIF_STYLESHEET_CACHE");
    if (off && std::string(off) == "0") return {};
#if defined(_WIN32)
    const char* local = std::getenv("LOCALAPPDATA");
    if (!local || !*local) return {};
    return std::string(local) + "\\orvel-qif";
#else
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // The base directory rules ignore a relative value.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/orvel-qif";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.cache/orvel-qif";
#endif
}

std::optional<std::string> StylesheetSetKey(const std::string& tool, const std::string& stylesheet)
{
    try {
        std::error_code error;
        const fs::path toolPath = PathOf(tool);
        const auto toolSize = fs::file_size(toolPath, error);
        if (error) return std::nullopt;
        const auto toolTime = fs::last_write_time(toolPath, error);
        if (error) return std::nullopt;
        std::string key = "orvel-qif stylesheet verdict 1\n";
        PutField(key, tool);
        PutField(key, std::to_string(toolSize) + " " + std::to_string(toolTime.time_since_epoch().count()));
        PutField(key, stylesheet);

        const fs::path folder = PathOf(stylesheet).parent_path();
        std::vector<std::string> names;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error) || error) return std::nullopt;
            names.push_back(it->path().filename().u8string());
        }
        if (error) return std::nullopt;
        std::sort(names.begin(), names.end());
        std::size_t total = 0;
        std::string content;
        for (const std::string& name : names) {
            if (!ReadWhole(folder / PathOf(name), content)) return std::nullopt;
            total += content.size();
            if (total > kMaxCachedStylesheetSetBytes) return std::nullopt;
            if (!NamesOnlyFilesOf(content, names)) return std::nullopt;
            PutField(key, name);
            PutField(key, content);
        }
        return key;
    } catch (...) {
        return std::nullopt;
    }
}

bool HasCompiledVerdict(const std::string& folder, const std::string& key)
{
    if (folder.empty()) return false;
    try {
        std::string stored;
        return ReadWhole(PathOf(folder) / HashName(key), stored) && stored == key;
    } catch (...) {
        return false;
    }
}

void StoreCompiledVerdict(const std::string& folder, const std::string& key)
{
    if (folder.empty()) return;
    try {
        std::error_code error;
        const fs::path dir = PathOf(folder);
        fs::create_directories(dir, error);
        if (error) return;
        // Written under a name of its own, then renamed: a reader never
        // sees half a key, and two runs storing at once both succeed.
        const fs::path final = dir / HashName(key);
        fs::path temporary = final;
        temporary += "." + std::to_string(reinterpret_cast<std::uintptr_t>(&error)) + "." +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(key.data(), static_cast<std::streamsize>(key.size()));
            out.close();
            if (!out) {
                fs::remove(temporary, error);
                return;
            }
        }
        fs::rename(temporary, final, error);
        if (error) fs::remove(temporary, error);
    } catch (...) {
    }
}

}  // namespace qifvalidate
