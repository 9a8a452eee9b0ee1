#include "schema/xml_version_watch.h"

#include <string_view>

namespace QIFValidation {

void XmlVersionWatch::XMLDecl(const XMLCh* const versionStr, const XMLCh* const, const XMLCh* const,
                              const XMLCh* const)
{
    // The library accepts "1.0" and "1.1" alone; only the latter switches it
    // to rules the tool does not know.
    xml11_ = versionStr && std::u16string_view(versionStr) == u"1.1";
}

}  // namespace QIFValidation
