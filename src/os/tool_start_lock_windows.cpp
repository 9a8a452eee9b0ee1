#include "os/tool_start_lock.h"

#include "os/windows_api.h"

namespace QIFValidation::os {

namespace {

CRITICAL_SECTION g_toolStart;
INIT_ONCE g_toolStartReady = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK InitializeToolStart(PINIT_ONCE, PVOID, PVOID*)
{
    ::InitializeCriticalSection(&g_toolStart);
    return TRUE;
}

CRITICAL_SECTION& ToolStart()
{
    ::InitOnceExecuteOnce(&g_toolStartReady, InitializeToolStart, nullptr, nullptr);
    return g_toolStart;
}

}  // namespace

ToolStartHeld::ToolStartHeld() { ::EnterCriticalSection(&ToolStart()); }

ToolStartHeld::~ToolStartHeld() { ::LeaveCriticalSection(&ToolStart()); }

}  // namespace QIFValidation::os
