#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "batch_inputs.h"
#include "batch_walk.h"

namespace qifvalidate {

namespace {

using walk::Entry;
using walk::EntryKind;
using walk::Facts;
using walk::FactsOf;

constexpr const char* kReportSuffix = ".xml";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

constexpr const char* kOutsideNote = ": a link that leads outside the input folders (see --follow-symlinks)";

class Search {
public:
    Search(const std::vector<std::string>& operands, bool followLinksOutside)
        : followLinksOutside_(followLinksOutside)
    {
        if (followLinksOutside_) return;
        for (const std::string& operand : operands) {
            if (!FactsOf(operand).folder) continue;
            const std::string real = walk::ComparablePath(operand);
            if (!real.empty()) roots_.push_back(real);
        }
    }

    FoundInputs found;

    void Operand(const std::string& operand)
    {
        const Facts facts = FactsOf(operand);
        if (facts.error) {
            Fail(operand, std::strerror(facts.error));
            return;
        }
        if (facts.folder) {
            Folder(operand, "", 0);
            return;
        }
        // Named on the command line: the user asked for exactly this file,
        // so anything that is not a regular file fails rather than being
        // passed over.
        if (!facts.regular) {
            Fail(operand, "not a regular file");
            return;
        }
        Add(operand, LastComponent(operand), facts);
    }

private:
    const bool followLinksOutside_;
    std::vector<std::string> roots_;  // the folder operands, links resolved
    std::set<std::pair<unsigned long long, unsigned long long>> seen_;

    bool InsideTheInputs(const std::string& path) const
    {
        if (followLinksOutside_) return true;
        const std::string real = walk::ComparablePath(path);
        if (real.empty()) return false;
        for (const std::string& root : roots_)
            if (walk::IsInside(real, root)) return true;
        return false;
    }

    std::vector<std::pair<FileIdentity, std::string>> firstNames_;

    void Fail(const std::string& path, const std::string& reason) { found.failures.push_back({path, reason}); }
    void Note(const std::string& line) { found.notes.push_back(line); }

    void Add(const std::string& path, const std::string& relative, const Facts& facts)
    {
        if (!seen_.insert({facts.identity.volume, facts.identity.file}).second) {
            for (const auto& [known, name] : firstNames_)
                if (known == facts.identity)
                    Note(Quoted(path) + " is the same file as " + Quoted(name) + "; validated once");
            return;
        }
        firstNames_.push_back({facts.identity, path});
        found.inputs.push_back({path, relative + kReportSuffix, facts.size, facts.identity});
    }

    void Folder(const std::string& path, const std::string& relative, int depth)
    {
        std::vector<Entry> entries;
        if (const int error = walk::ListFolder(path, entries)) {
            Fail(path, std::string("cannot read the folder: ") + std::strerror(error));
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

        for (const Entry& entry : entries) {
            const std::string entryPath = walk::Joined(path, entry.name);
            const std::string entryRelative = relative.empty() ? entry.name : relative + "/" + entry.name;
            switch (entry.kind) {
            case EntryKind::Unreadable:
                if (HasQifExtension(entry.name)) Fail(entryPath, std::strerror(entry.error));
                break;
            case EntryKind::Folder:
                if (depth + 1 > kMaxFolderDepth)
                    Fail(entryPath,
                         "more than " + std::to_string(kMaxFolderDepth) + " folders deep; not searched");
                else
                    Folder(entryPath, entryRelative, depth + 1);
                break;
            // A link is never followed into a folder (a loop could trap the
            // search); a link to a file counts.
            case EntryKind::LinkedFolder:
                Note("skipped " + Quoted(entryPath) + ": a link to a folder is not followed");
                break;
            case EntryKind::Link: Link(entryPath, entryRelative, entry.name); break;
            case EntryKind::Other: File(entryPath, entryRelative, entry.name); break;
            }
        }
    }

    void Link(const std::string& path, const std::string& relative, const std::string& name)
    {
        const Facts target = FactsOf(path);
        if (target.error) {
            if (HasQifExtension(name)) Note("skipped " + Quoted(path) + ": " + std::strerror(target.error));
            return;
        }
        if (target.folder) {
            Note("skipped " + Quoted(path) + ": a link to a folder is not followed");
            return;
        }
        if (!HasQifExtension(name)) return;
        if (!InsideTheInputs(path)) {
            Note("skipped " + Quoted(path) + kOutsideNote);
            return;
        }
        if (target.regular)
            Add(path, relative, target);
        else
            Note("skipped " + Quoted(path) + ": not a regular file");
    }

    void File(const std::string& path, const std::string& relative, const std::string& name)
    {
        if (!HasQifExtension(name)) return;
        const Facts facts = FactsOf(path);
        if (facts.error)
            Fail(path, std::strerror(facts.error));
        else if (facts.regular)
            Add(path, relative, facts);
        else
            Note("skipped " + Quoted(path) + ": not a regular file");
    }
};

}  // namespace

FoundInputs FindInputs(const std::vector<std::string>& operands, bool followLinksOutside)
{
    Search search(operands, followLinksOutside);
    for (const std::string& operand : operands) search.Operand(operand);
    return std::move(search.found);
}

}  // namespace qifvalidate
