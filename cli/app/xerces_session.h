// One use of the XML library for as long as the object lives.
#ifndef QIF_VALIDATE_XERCES_SESSION_H
#define QIF_VALIDATE_XERCES_SESSION_H

#include <xercesc/util/PlatformUtils.hpp>

#include "schema/xerces_platform.h"

namespace qifvalidate {

// Initialisation is counted by the XML library, so this pairs with the
// validator's own use instead of ending it. The validator's start, which
// lasts for the process, comes first: the checks before a run would
// otherwise build the library's static data and tear it down again, only
// for the run to build it once more. Throws what a failed start throws
// (XercesPanic, XMLException, std::bad_alloc).
class XercesSession {
public:
    XercesSession()
    {
        QIFValidation::StartXerces();
        xercesc::XMLPlatformUtils::Initialize();
    }
    ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

}  // namespace qifvalidate

#endif
