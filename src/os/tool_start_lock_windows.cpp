#include "os/tool_start_lock.h"

#include "os/process_lock_windows.h"

namespace QIFValidation::os {

namespace {

ProcessLock g_toolStart;

}  // namespace

ToolStartHeld::ToolStartHeld() { g_toolStart.Enter(); }

ToolStartHeld::~ToolStartHeld() { g_toolStart.Leave(); }

}  // namespace QIFValidation::os
