#include "report/xml_events.h"

#include <algorithm>

namespace QIFValidation {

void XmlAttributes::Set(std::u16string_view name, std::u16string_view value)
{
    const auto at =
        std::lower_bound(items_.begin(), items_.end(), name,
                         [](const XmlAttribute& item, std::u16string_view n) { return item.name < n; });
    if (at != items_.end() && at->name == name)
        at->value.assign(value);
    else
        items_.insert(at, {std::u16string(name), std::u16string(value)});
}

std::u16string_view XmlAttributes::Get(std::u16string_view name) const
{
    const auto at =
        std::lower_bound(items_.begin(), items_.end(), name,
                         [](const XmlAttribute& item, std::u16string_view n) { return item.name < n; });
    return at != items_.end() && at->name == name ? std::u16string_view(at->value) : std::u16string_view();
}

}  // namespace QIFValidation
