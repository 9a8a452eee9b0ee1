# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model: std::thread and std::mutex need it) and runs what it builds
# under Wine, so that CTest and gtest_discover_tests work unchanged.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<folder with the cross-built Xerces-C and GoogleTest> ...
#
# scripts/windows-deps.sh builds that folder; scripts/windows-test.sh does
# the whole round.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_orvel_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_orvel_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_orvel_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_orvel_mingw}-windres)
set(CMAKE_AR ${_orvel_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_orvel_mingw}-ranlib CACHE FILEPATH "")

# Libraries and headers come only from the MinGW sysroot and from the folders
# named in CMAKE_PREFIX_PATH, never from the Linux host's /usr: a host
# Xerces or GoogleTest found by mistake would only fail at link time.
set(CMAKE_FIND_ROOT_PATH /usr/${_orvel_mingw})
if(CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine is started through env so that a test run by hand gets the same quiet,
# offline Wine as the script's: without the overrides its first start in a
# new prefix offers to download Mono and Gecko. The DLLs of the dependencies are found
# through WINEPATH, which the caller sets (scripts/windows-test.sh does).
find_program(ORVEL_WINE NAMES wine wine64 wine-stable)
find_program(ORVEL_ENV env)
if(ORVEL_WINE AND ORVEL_ENV)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${ORVEL_ENV} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${ORVEL_WINE})
endif()
