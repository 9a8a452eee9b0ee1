#include "schema/xerces_platform.h"

#include <atomic>
#include <mutex>
#include <string>

#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "schema/fast_double_validator.h"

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

// A fixed text: building one from the first failure's reason could fail
// for want of memory in turn.
constexpr const char* kStartFailedEarlier =
    "the XML library could not be started in this process; no run can use it";

std::mutex& StartMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by StartMutex(); `started` is also read without it once set.
std::atomic<bool> g_started{false};
bool g_startFailed = false;

}  // namespace

void StartXerces()
{
    if (g_started.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> lock(StartMutex());
    if (g_started.load(std::memory_order_relaxed)) return;
    // Xerces counts a start before it builds anything, and its Terminate()
    // dereferences what a failed start left unbuilt, so a failed start can
    // be neither undone nor tried again: the library stays unusable for
    // the rest of the process, and every later run fails with the reason.
    if (g_startFailed) throw XercesPanic(kStartFailedEarlier);
    // Made before the start: running out of memory here leaves Xerces
    // untouched, so the next run may try again.
    PanicHandler& panicHandler = PanicHandlerForTheProcess();
    // The library has no memory manager until someone starts it: when it is
    // this start, nothing else in the process can be using it yet.
    const bool startedHere = XMLPlatformUtils::fgMemoryManager == nullptr;
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, &panicHandler,
                                     XMLPlatformUtils::fgMemoryManager);
        if (startedHere) InstallFastDoubleValidator();
    } catch (...) {
        g_startFailed = true;
        throw;
    }
    g_started.store(true, std::memory_order_release);
}

}  // namespace QIFValidation
