// One use of the XML library for as long as the object lives.
#ifndef QIF_VALIDATE_XERCES_SESSION_H
#define QIF_VALIDATE_XERCES_SESSION_H

#include <xercesc/util/PlatformUtils.hpp>

namespace qifvalidate {

// Initialisation is counted by the XML library, so this pairs with the
// validator's own use instead of ending it. Initialize may throw
// XMLException.
class XercesSession {
public:
    XercesSession() { xercesc::XMLPlatformUtils::Initialize(); }
    ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
    XercesSession(const XercesSession&) = delete;
    XercesSession& operator=(const XercesSession&) = delete;
};

}  // namespace qifvalidate

#endif
