// Windows: a critical section for the whole process, made on its first use
// from whichever thread comes first (the console control handler runs on a
// thread of its own, possibly before anything else took the lock). A global
// of this type is zero-initialised before any code runs, which INIT_ONCE
// takes as not yet done. Recursive, as critical sections are.
#ifndef ORVEL_OS_PROCESS_LOCK_WINDOWS_H
#define ORVEL_OS_PROCESS_LOCK_WINDOWS_H

#include "os/windows_api.h"

namespace QIFValidation::os {

class ProcessLock {
public:
    CRITICAL_SECTION& Get()
    {
        ::InitOnceExecuteOnce(&ready_, Initialize, &section_, nullptr);
        return section_;
    }
    void Enter() { ::EnterCriticalSection(&Get()); }
    void Leave() { ::LeaveCriticalSection(&Get()); }

private:
    static BOOL CALLBACK Initialize(PINIT_ONCE, PVOID section, PVOID*)
    {
        ::InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section));
        return TRUE;
    }

    CRITICAL_SECTION section_{};
    INIT_ONCE ready_ = INIT_ONCE_STATIC_INIT;
};

}  // namespace QIFValidation::os

#endif
