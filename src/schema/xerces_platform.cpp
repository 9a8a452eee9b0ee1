#include "schema/xerces_platform.h"

#include <atomic>
#include <mutex>
#include <string>

#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace QIFValidation {

namespace {

// Turns a panic into an exception that the validator's catch-all reports
// as "Exception: ..." with Validate() returning false; the default handler
// would end the host.
class ThrowingPanicHandler : public PanicHandler {
public:
    void panic(const PanicReasons reason) override
    {
        throw XercesPanic(std::string("the XML library failed: ") + getPanicReasonString(reason));
    }
};

PanicHandler& PanicHandlerForTheProcess()
{
    // Never destroyed: Xerces keeps the pointer after static destruction
    // has begun (the kept schema sets are torn down then).
    static PanicHandler* const handler = new ThrowingPanicHandler;
    return *handler;
}

std::mutex& StartMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool> g_started{false};

}  // namespace

void StartXerces()
{
    if (g_started.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(StartMutex());
    if (g_started.load(std::memory_order_relaxed)) return;
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, &PanicHandlerForTheProcess(),
                                     XMLPlatformUtils::fgMemoryManager);
    } catch (...) {
        // Xerces counted the start before it failed; without this the next
        // start would only count again and find the library half built.
        try {
            XMLPlatformUtils::Terminate();
        } catch (...) {
        }
        throw;
    }
    g_started.store(true, std::memory_order_release);
}

}  // namespace QIFValidation
