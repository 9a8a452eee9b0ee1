#include "batch_report_names.h"

#include <set>

namespace qifvalidate {

namespace {

std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace

std::vector<std::string> UniqueReportNames(const std::vector<std::string>& wanted)
{
    static constexpr const char kSuffix[] = ".xml";
    std::set<std::string> taken;
    std::vector<std::string> names;
    names.reserve(wanted.size());
    for (const std::string& name : wanted) {
        std::string candidate = name;
        const bool hasSuffix = name.size() >= 4 && name.compare(name.size() - 4, 4, kSuffix) == 0;
        const std::string stem = hasSuffix ? name.substr(0, name.size() - 4) : name;
        for (unsigned long n = 2; !taken.insert(Folded(candidate)).second; ++n)
            candidate = stem + "~" + std::to_string(n) + kSuffix;
        names.push_back(candidate);
    }
    return names;
}

}  // namespace qifvalidate
