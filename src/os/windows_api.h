// The one way the Windows API is included: without its rarely used parts,
// and without the min and max macros that would break std::min and
// std::max in every file that includes it.
#ifndef ORVEL_OS_WINDOWS_API_H
#define ORVEL_OS_WINDOWS_API_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#endif
