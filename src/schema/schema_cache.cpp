#include "schema/schema_cache.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "os/file_stamp.h"
#include "schema/grammar_image.h"
#include "schema/qif_error_handler.h"
#include "schema/schema_compiler.h"
#include "schema/xerces_owner.h"

using namespace xercesc;

namespace QIFValidation {
namespace {

struct StampedFile {
    std::string path;
    os::FileStamp stamp;
};

class KeptSchemaSet : public CompiledSchemaSet {
public:
    KeptSchemaSet(GrammarPoolOwner pool, std::vector<StampedFile> files, bool fromImage)
        : pool_(std::move(pool)), files_(std::move(files)), fromImage_(fromImage)
    {}
    XMLGrammarPool* Pool() const override { return pool_.get(); }
    bool FromImage() const override { return fromImage_; }

    bool Unchanged() const
    {
        for (const StampedFile& file : files_) {
            const auto now = os::StampOf(file.path);
            if (!now || *now != file.stamp) return false;
        }
        return true;
    }

private:
    GrammarPoolOwner pool_;
    std::vector<StampedFile> files_;
    bool fromImage_;
};

// A compiled set, or the files of a set that did not compile cleanly (so
// that it is not compiled twice per run while they stay as they are).
struct CacheEntry {
    std::shared_ptr<const KeptSchemaSet> set;
    std::vector<StampedFile> uncleanFiles;
    std::uint64_t lastUse = 0;
};

// A compiled set holds some 30 MB; a host that validates against many qif
// dirs keeps only the ones it used last.
constexpr std::size_t kMaxKeptSchemaSets = 4;

bool FilesUnchanged(const std::vector<StampedFile>& files)
{
    for (const StampedFile& file : files) {
        const auto now = os::StampOf(file.path);
        if (!now || *now != file.stamp) return false;
    }
    return !files.empty();
}

struct Cache {
    std::mutex mutex;
    bool enabled = true;
    bool imageEnabled = true;
    std::uint64_t uses = 0;
    std::map<std::string, CacheEntry> entries;

    void ForgetTheOldest()
    {
        while (entries.size() > kMaxKeptSchemaSets) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            }
            entries.erase(oldest);
        }
    }
};

// Never destroyed: the sets belong to the XML library, which may already be
// gone when static objects are destroyed at exit.
Cache& TheCache()
{
    static Cache* cache = new Cache;
    return *cache;
}

// The set under `qifDir` from its grammar image when that matches the
// files, else compiled as the schema stage's own parse would, through the
// same resolver. Null when compiling reported anything.
std::shared_ptr<const KeptSchemaSet> Compile(const std::string& qifDir, bool useImage,
                                             std::vector<StampedFile>& files)
{
    if (useImage) {
        LoadedGrammarImage image = LoadGrammarImage(qifDir);
        if (image.status == GrammarImageStatus::Loaded) {
            for (auto& file : image.files) files.push_back(StampedFile{std::move(file.path), file.stamp});
            return std::make_shared<KeptSchemaSet>(std::move(image.pool), files, true);
        }
        // The run fails for want of memory, as any allocation does, rather
        // than compile the set in what memory is left.
        if (image.outOfMemory) throw std::bad_alloc();
    }
    QIFErrorHandler diagnostics;
    CompiledSchemaFiles compiled = CompileSchemaSet(qifDir, diagnostics);
    for (const std::string& path : compiled.files) {
        if (const auto stamp = os::StampOf(path)) files.push_back(StampedFile{path, *stamp});
    }
    if (!compiled.pool) return nullptr;
    BuildOnFirstUseParts(*compiled.pool);
    compiled.pool->lockPool();
    return std::make_shared<KeptSchemaSet>(std::move(compiled.pool), files, false);
}

}  // namespace

std::shared_ptr<const CompiledSchemaSet> CompiledSchemaSetFor(const std::string& qifDir, bool useGrammarImage)
{
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.enabled) return nullptr;
    CacheEntry& entry = cache.entries[qifDir];
    entry.lastUse = ++cache.uses;
    cache.ForgetTheOldest();
    if (entry.set && entry.set->Unchanged()) return entry.set;
    if (!entry.set && FilesUnchanged(entry.uncleanFiles)) return nullptr;

    // Compiled under the lock: other threads wait for this set rather than
    // compile it again themselves.
    std::vector<StampedFile> files;
    entry.set = Compile(qifDir, cache.imageEnabled && useGrammarImage, files);
    entry.uncleanFiles = entry.set ? std::vector<StampedFile>() : std::move(files);
    return entry.set;
}

void UseSchemaCache(bool enabled)
{
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.enabled = enabled;
    cache.entries.clear();
}

}  // namespace QIFValidation

namespace QIFValidation {

void UseGrammarImage(bool enabled)
{
    Cache& cache = TheCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.imageEnabled = enabled;
    cache.entries.clear();
}

}  // namespace QIFValidation
