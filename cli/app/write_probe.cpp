#include "write_probe.h"

#include <cstdio>

namespace qifvalidate {

std::string FreeSpaceText(const std::string& folder)
{
    const std::optional<double> bytes = AvailableBytes(folder.empty() ? std::string(".") : folder);
    if (!bytes) return {};
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = *bytes;
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[64];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f bytes", value);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace qifvalidate
