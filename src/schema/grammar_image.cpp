#include "schema/grammar_image.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <xercesc/framework/BinOutputStream.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XercesVersion.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "os/input_file.h"
#include "os/memory_region.h"
#include "os/paths.h"
#include "os/resource_paths.h"
#include "os/utf8.h"
#include "schema/content_hash.h"
#include "schema/grammar_arena.h"
#include "schema/schema_compiler.h"
#include "schema/schema_resolver.h"

using namespace xercesc;

namespace QIFValidation {

namespace {

// Layout (integers little-endian; a string is its u32 length then bytes):
//   magic, u32 format, string build, u32 file count,
//   per file: string path (relative, '/'), u64 size, u64 content hash,
//   u64 payload size, payload (the XML library's serialized grammar pool),
//   u64 content hash of every byte before it.
constexpr char kMagic[16] = {'o', 'r', 'v', 'e', 'l', '-', 'q', 'i', 'f', '-', 'g', 'r', 'a', 'm', '\r', '\n'};
// Raised whenever how the set is compiled or stored changes.
constexpr std::uint32_t kFormat = 1;
// The loader holds counts and lengths from the image against these bounds before it uses them to
// read further.
constexpr std::uint32_t kMaxFiles = 4096;
constexpr std::uint32_t kMaxStringBytes = 4096;

#if defined(_WIN32)
// Appended directly to the directory name, hence the leading separator.
constexpr const char* kImageName = "\\QIFApplications\\QIFDocument.grammar";
#else
constexpr const char* kImageName = "/QIFApplications/QIFDocument.grammar";
#endif

// Two steps are needed: the outer macro expands its argument first, so the inner one quotes the
// level's value and not the macro's name.
#define ORVEL_STRINGIFY2(x) #x
#define ORVEL_STRINGIFY(x) ORVEL_STRINGIFY2(x)

// What else must match for the XML library to read the payload as it was
// written: its version and serialization level, and the sizes and byte
// order the serialized integers have.
std::string BuildTag()
{
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return std::string("xerces-c " XERCES_FULLVERSIONDOT
                       " level " ORVEL_STRINGIFY(XERCES_GRAMMAR_SERIALIZATION_LEVEL)) +
           "; pointer " + std::to_string(sizeof(void*)) + "; XMLSize_t " + std::to_string(sizeof(XMLSize_t)) +
           "; XMLCh " + std::to_string(sizeof(XMLCh)) + "; int " + std::to_string(sizeof(int)) + "; long " +
           std::to_string(sizeof(long)) + (first ? "; little-endian" : "; big-endian");
}

// Shifting writes the low byte first on any host: 258 in 4 bytes becomes 2, 1, 0, 0.
void Put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutString(std::string& out, const std::string& text)
{
    Put(out, text.size(), 4);
    out += text;
}

// Walks a byte range it does not own, so the bytes must outlive it. The reading methods keep at_
// at or below end_ by comparing against end_ - at_, which cannot wrap while that holds.
class Reader {
public:
    Reader(const char* bytes, std::size_t end) : bytes_(bytes), end_(end) {}
    bool Number(std::uint64_t& value, int size)
    {
        if (end_ - at_ < static_cast<std::size_t>(size)) return false;
        value = 0;
        // Starts at the highest byte, the reverse of Put: 2, 1, 0, 0 gives 258 again.
        for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
        at_ += size;
        return true;
    }
    bool String(std::string& text)
    {
        std::uint64_t size = 0;
        // A failure here can leave the position past the length field, so the caller has to give
        // up rather than try another read.
        if (!Number(size, 4) || size > kMaxStringBytes || end_ - at_ < size) return false;
        text.assign(bytes_ + at_, size);
        at_ += size;
        return true;
    }
    bool Bytes(const char* expected, std::size_t size)
    {
        if (end_ - at_ < size || std::memcmp(bytes_ + at_, expected, size) != 0) return false;
        at_ += size;
        return true;
    }
    std::size_t At() const { return at_; }
    // Does no bounds check; the caller must pass no more than Left().
    void Skip(std::size_t size) { at_ += size; }
    std::size_t Left() const { return end_ - at_; }

private:
    const char* bytes_;
    std::size_t end_;
    std::size_t at_ = 0;
};

// A path the image may name: relative, below the qif dir, plain components.
bool IsPlainRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    std::size_t start = 0;
    // For "a/b" the parts start at 0 and 2, then start becomes 4, past the size of 3, and the loop
    // ends. "a//b" fails on its empty middle part.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        // Backslash and colon are refused on every platform, so a Windows separator or drive
        // prefix cannot hide inside a component.
        for (const char c : part)
            if (c == '\0' || c == '\\' || c == ':') return false;
        start = slash + 1;
    }
    return true;
}

std::string Join(const std::string& qifDir, const std::string& relative)
{
    std::string path = qifDir;
    path += os::kPathSeparator;
    // Image paths use '/' everywhere; this gives back the platform's own separator.
    for (const char c : relative) path += c == '/' ? os::kPathSeparator : c;
    return path;
}

enum class ReadOutcome { Read, TooLarge, Failed };

// Reads the whole file if it holds at most `limit` bytes.
ReadOutcome ReadWhole(const std::string& path, std::uint64_t limit, std::string& content)
{
    os::InputFile file(path);
    if (!file.IsOpen()) return ReadOutcome::Failed;
    content.clear();
    char buffer[1 << 16];
    for (;;) {
        const long long n = file.Read(buffer, sizeof buffer);
        if (n < 0) return ReadOutcome::Failed;
        if (n == 0) return ReadOutcome::Read;
        // content never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and
        // 8 bytes held, a chunk of 3 is refused before it is appended.
        if (static_cast<std::uint64_t>(n) > limit - content.size()) return ReadOutcome::TooLarge;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

// Lets the XML library serialize straight into a string, which the caller owns and must keep alive
// as long as this object.
class StringOutput : public BinOutputStream {
public:
    explicit StringOutput(std::string& out) : out_(out) {}
    XMLFilePos curPos() const override { return out_.size(); }
    void writeBytes(const XMLByte* const bytes, const XMLSize_t count) override
    {
        out_.append(reinterpret_cast<const char*>(bytes), count);
    }

private:
    std::string& out_;
};

// A payload can deserialize without error and still lack the namespace the validator needs, so the
// pool's schema grammars are searched for it.
bool HoldsTheQifGrammar(XMLGrammarPool& pool)
{
    const std::u16string qif = os::Utf8ToUtf16(kQifNamespace);
    RefHashTableOfEnumerator<Grammar> grammars = pool.getGrammarEnumerator();
    while (grammars.hasMoreElements()) {
        Grammar& grammar = grammars.nextElement();
        if (grammar.getGrammarType() == Grammar::SchemaGrammarType && grammar.getTargetNamespace() &&
            XMLString::equals(grammar.getTargetNamespace(), qif.c_str()))
            return true;
    }
    return false;
}

// Out of memory half way through a load: tearing the half-loaded set down
// would allocate again while it frees (and the arena gives nothing back),
// ending the process from a destructor. Its objects are dropped with the
// arena's regions instead, unread; only the pool object and the few blocks
// the library's manager gave it are lost.
void AbandonWithoutTeardown(GrammarPoolOwner pool, ArenaSchemaSetPool& arenaPool)
{
    arenaPool.Arena().Seal();
    arenaPool.Arena().ReleaseRegions();
    (void)pool.release();
}

LoadedGrammarImage Load(const std::string& qifDir, std::uint64_t maxBytes)
{
    LoadedGrammarImage result;
    const std::string imagePath = GrammarImagePath(qifDir);
    const auto size = os::RegularFileSize(imagePath);
    if (!size) {
        result.status = os::StampOf(imagePath) ? GrammarImageStatus::Unreadable : GrammarImageStatus::Missing;
        return result;
    }
    if (*size > maxBytes) {
        result.status = GrammarImageStatus::TooLarge;
        return result;
    }
    // Read straight into one block committed at once (no copy through a
    // smaller buffer, no page fault per page): the image is most of what a
    // fresh process reads. Read rather than mapped: a mapped file that
    // someone truncates while it is loaded would end the process.
    const std::size_t expected = static_cast<std::size_t>(*size);
    const os::MemoryRegion buffer(expected + 1);
    std::size_t length = 0;
    {
        os::InputFile file(imagePath);
        if (!file.IsOpen()) {
            result.status = GrammarImageStatus::Unreadable;
            return result;
        }
        for (;;) {
            const long long n = file.Read(buffer.Data() + length, expected + 1 - length);
            if (n < 0) {
                result.status = GrammarImageStatus::Unreadable;
                return result;
            }
            if (n == 0) break;
            length += static_cast<std::size_t>(n);
            // It grew since its size was taken: judged by what it is now.
            if (length > expected) {
                result.status = GrammarImageStatus::Damaged;
                return result;
            }
        }
    }
    const char* const bytes = buffer.Data();

    result.status = GrammarImageStatus::Damaged;
    if (length < sizeof kMagic + 8) return result;
    const std::size_t body = length - 8;
    Reader trailer(bytes, length);
    trailer.Skip(body);
    std::uint64_t stored = 0;
    if (!trailer.Number(stored, 8) || stored != ContentHash(bytes, body)) return result;

    Reader in(bytes, body);
    std::uint64_t format = 0;
    if (!in.Bytes(kMagic, sizeof kMagic) || !in.Number(format, 4)) return result;
    std::string build;
    if (format != kFormat || !in.String(build) || build != BuildTag()) {
        result.status = GrammarImageStatus::OtherBuild;
        return result;
    }
    std::uint64_t count = 0;
    if (!in.Number(count, 4) || count == 0 || count > kMaxFiles) return result;
    struct Listed {
        std::string path;
        std::uint64_t size;
        std::uint64_t hash;
    };
    std::vector<Listed> listed;
    for (std::uint64_t i = 0; i < count; ++i) {
        Listed file;
        if (!in.String(file.path) || !IsPlainRelativePath(file.path) || !in.Number(file.size, 8) ||
            !in.Number(file.hash, 8))
            return result;
        listed.push_back(std::move(file));
    }
    std::uint64_t payloadSize = 0;
    if (!in.Number(payloadSize, 8) || payloadSize != in.Left() || payloadSize == 0) return result;

    // Stamped before its content is checked: a file changed after the check
    // then shows as changed to the schema cache.
    result.status = GrammarImageStatus::Stale;
    std::string content;
    for (const Listed& file : listed) {
        const std::string path = os::NormalizePath(Join(qifDir, file.path));
        const auto stamp = os::StampOf(path);
        if (!stamp || stamp->size != file.size || ReadWhole(path, file.size, content) != ReadOutcome::Read ||
            content.size() != file.size || ContentHash(content.data(), content.size()) != file.hash)
            return result;
        result.files.push_back({path, *stamp});
    }

    result.status = GrammarImageStatus::Refused;
    try {
        auto* arenaPool = new ArenaSchemaSetPool();
        GrammarPoolOwner pool(arenaPool);
        try {
            BinMemInputStream payload(reinterpret_cast<const XMLByte*>(bytes + in.At()),
                                      static_cast<XMLSize_t>(payloadSize), BinMemInputStream::BufOpt_Reference);
            pool->deserializeGrammars(&payload);
            if (!HoldsTheQifGrammar(*pool)) {
                arenaPool->Arena().Seal();
                return result;
            }
            BuildOnFirstUseParts(*pool);
            pool->lockPool();
        } catch (const OutOfMemoryException&) {
            AbandonWithoutTeardown(std::move(pool), *arenaPool);
            result.outOfMemory = true;
            return result;
        } catch (const std::bad_alloc&) {
            AbandonWithoutTeardown(std::move(pool), *arenaPool);
            result.outOfMemory = true;
            return result;
        } catch (...) {
            arenaPool->Arena().Seal();
            throw;
        }
        arenaPool->Arena().Seal();
        result.pool = std::move(pool);
        result.status = GrammarImageStatus::Loaded;
    } catch (const OutOfMemoryException&) {
        result.pool.reset();
        result.outOfMemory = true;
    } catch (const std::bad_alloc&) {
        result.pool.reset();
        result.outOfMemory = true;
    } catch (...) {
        result.pool.reset();
    }
    return result;
}

}  // namespace

std::string GrammarImagePath(const std::string& qifDir) { return qifDir + kImageName; }

const char* Describe(GrammarImageStatus status)
{
    switch (status) {
    case GrammarImageStatus::Loaded: return "loaded";
    case GrammarImageStatus::Missing: return "no image";
    case GrammarImageStatus::TooLarge: return "larger than the limit";
    case GrammarImageStatus::Unreadable: return "not a readable regular file";
    case GrammarImageStatus::Damaged: return "damaged or not an image";
    case GrammarImageStatus::OtherBuild: return "made by another build";
    case GrammarImageStatus::Stale: return "made from other schema files";
    case GrammarImageStatus::Refused: return "refused by the XML library";
    }
    // Reached just for a value outside the enumeration; each enumerator returns above.
    return "unknown";
}

LoadedGrammarImage LoadGrammarImage(const std::string& qifDir, std::uint64_t maxBytes)
{
    try {
        LoadedGrammarImage loaded = Load(qifDir, maxBytes);
        // Load adds files as it verifies them, so a mismatch at the third would leave two stamps
        // behind. Callers get a file list only together with a pool.
        if (loaded.status != GrammarImageStatus::Loaded) loaded.files.clear();
        return loaded;
    } catch (...) {
        // Out of memory while reading or checking: compiled instead.
        LoadedGrammarImage failed;
        failed.status = GrammarImageStatus::Refused;
        return failed;
    }
}

std::string MakeGrammarImage(const std::string& qifDir, std::string& error)
{
    try {
        QIFErrorHandler diagnostics;
        CompiledSchemaFiles compiled = CompileSchemaSet(qifDir, diagnostics);
        if (!compiled.pool) {
            error = "the schema set does not compile without diagnostics";
            auto describe = [&](const char* kind, const QIFErrorHandler::Diagnostics& list) {
                for (const auto& d : list)
                    error += std::string("\n  ") + kind + " at line " + std::to_string(d.getLineNumber()) + ": " +
                             os::Utf16ToUtf8(d.getMessage());
            };
            describe("warning", diagnostics.Warnings());
            describe("error", diagnostics.Errors());
            describe("fatal error", diagnostics.FatalErrors());
            return std::string();
        }
        const std::string dir = os::NormalizePath(qifDir);
        std::string image(kMagic, sizeof kMagic);
        Put(image, kFormat, 4);
        PutString(image, BuildTag());
        Put(image, compiled.files.size(), 4);
        std::string content;
        for (const std::string& path : compiled.files) {
            if (!os::IsInsideDirectory(path, dir) || path.size() <= dir.size() + 1) {
                error = "the schema file " + path + " lies outside " + dir;
                return std::string();
            }
            std::string relative = path.substr(dir.size());
            while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\'))
                relative.erase(0, 1);
            for (char& c : relative)
                if (c == '\\') c = '/';
            if (!IsPlainRelativePath(relative) || relative.size() > kMaxStringBytes) {
                error = "the schema file " + path + " has a name the image cannot hold";
                return std::string();
            }
            if (ReadWhole(path, kMaxGrammarImageBytes, content) != ReadOutcome::Read) {
                error = "cannot read " + path;
                return std::string();
            }
            PutString(image, relative);
            Put(image, content.size(), 8);
            Put(image, ContentHash(content.data(), content.size()), 8);
        }
        // Before the pool is locked: a locked pool's image makes the XML
        // library (3.2.4) crash when it is loaded.
        std::string payload;
        StringOutput out(payload);
        compiled.pool->serializeGrammars(&out);
        Put(image, payload.size(), 8);
        image += payload;
        Put(image, ContentHash(image.data(), image.size()), 8);
        if (image.size() > kMaxGrammarImageBytes) {
            error =
                "the image would be larger than the limit of " + std::to_string(kMaxGrammarImageBytes) + " bytes";
            return std::string();
        }
        return image;
    } catch (const XMLException& e) {
        error = "the XML library failed: " + os::Utf16ToUtf8(e.getMessage());
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the XML library failed";
    }
    return std::string();
}

}  // namespace QIFValidation
