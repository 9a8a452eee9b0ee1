#include "output_collisions.h"

#include <utility>
#include <vector>

#include "os/file_identity.h"

namespace qifvalidate {
namespace {

struct NamedPath {
    std::string role;
    std::string path;
};

bool SameFile(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    const auto first = QIFValidation::os::IdentityOfFile(a);
    const auto second = first ? QIFValidation::os::IdentityOfFile(b) : std::nullopt;
    return first && second && *first == *second;
}

}  // namespace

std::optional<std::string> OutputCollision(const RunOptions& options)
{
    std::vector<NamedPath> taken{{"the input", options.inputFile}, {"the report", options.reportFile}};
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--junit", &options.junitFile}, {"--sarif", &options.sarifFile}, {"--html", &options.htmlFile}};
    for (const auto& [option, path] : outputs) {
        if (!*path) continue;
        for (const NamedPath& other : taken)
            if (!other.path.empty() && SameFile(**path, other.path))
                return std::string(option) + " '" + **path + "' is " + other.role +
                       " of this run; nothing validated";
        taken.push_back({std::string("the ") + option + " output", **path});
    }
    return std::nullopt;
}

}  // namespace qifvalidate
