#include "batch_inputs.h"

namespace qifvalidate {

bool HasQifExtension(const std::string& name)
{
    static constexpr const char kExtension[] = ".qif";
    constexpr std::size_t length = sizeof kExtension - 1;
    if (name.size() <= length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = name[name.size() - length + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kExtension[i]) return false;
    }
    return true;
}

}  // namespace qifvalidate
