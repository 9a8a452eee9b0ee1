# What a Windows install adds to the common rules: Windows has no rpath and
# no system copy of Xerces-C, of the MinGW runtime or of xsltproc, so the
# installed bin folder holds everything the DLL and the programs load:
#
#   bin\liborvel_qif_validator.dll, bin\qif-validate.exe (when built)
#   bin\libxerces-c.dll, bin\libstdc++-6.dll, bin\libgcc_s_seh-1.dll, bin\libwinpthread-1.dll
#   bin\xsltproc.exe           so the install prefix is the toolsDir a host passes
#   lib\liborvel_qif_validator.dll.a, lib\cmake\orvel_qif_validator\, include\QIFValidator.h
#   share\orvel_qif_validator\resources\   (the same as on Linux)
#
# The DLLs are not listed here: at install time objdump reads the import
# tables of the project's DLL and programs and of xsltproc.exe, and every
# DLL they need (transitively) that is not part of Windows is copied from
# the tool chain's library folders or the dependencies' bin folders. The
# runtime stays a DLL of its own rather than being linked into the
# project's DLL: Xerces-C is itself a C++ DLL on libstdc++-6.dll and throws
# C++ exceptions into the library, so both must share one C++ runtime and
# one unwinder, and the runtime DLLs have to ship with Xerces-C anyway.
# `cmake --install --strip` strips the copied DLLs too (libstdc++-6.dll
# carries 22 MB of debug information).
include("${CMAKE_CURRENT_LIST_DIR}/windows-system-dlls.cmake")

find_program(ORVEL_XSLTPROC_EXE xsltproc.exe PATH_SUFFIXES bin NO_CMAKE_FIND_ROOT_PATH)
if(ORVEL_XSLTPROC_EXE)
  install(PROGRAMS "${ORVEL_XSLTPROC_EXE}" DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(WARNING "no xsltproc.exe in CMAKE_PREFIX_PATH: the install has no rule-check tool")
endif()

# Where the DLLs may come from: first the compiler's own library folders
# (the runtime the project's DLL was linked against), then the bin folders
# of the dependencies (Xerces-C's DLL sits beside its import library's lib).
set(_orvel_dll_dirs "")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-search-dirs
                OUTPUT_VARIABLE _orvel_search_dirs RESULT_VARIABLE _orvel_rc)
if(_orvel_rc EQUAL 0 AND _orvel_search_dirs MATCHES "(^|\n)libraries: =([^\n]*)")
  set(_orvel_lib_dirs "${CMAKE_MATCH_2}")
  if(NOT CMAKE_HOST_WIN32)
    # A Unix host separates them by ':' (a Windows host by ';', a list already).
    string(REPLACE ":" ";" _orvel_lib_dirs "${_orvel_lib_dirs}")
  endif()
  foreach(_dir IN LISTS _orvel_lib_dirs)
    get_filename_component(_dir "${_dir}" ABSOLUTE)
    if(IS_DIRECTORY "${_dir}")
      list(APPEND _orvel_dll_dirs "${_dir}")
    endif()
  endforeach()
endif()
get_filename_component(_orvel_xerces_lib_dir "${XercesC_LIBRARY}" DIRECTORY)
foreach(_dir "${_orvel_xerces_lib_dir}/../bin" ${CMAKE_PREFIX_PATH})
  get_filename_component(_dir "${_dir}" ABSOLUTE)
  foreach(_candidate "${_dir}" "${_dir}/bin")
    if(IS_DIRECTORY "${_candidate}")
      list(APPEND _orvel_dll_dirs "${_candidate}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _orvel_dll_dirs)

set(_orvel_pe_executables "")
if(ORVEL_XSLTPROC_EXE)
  list(APPEND _orvel_pe_executables "${ORVEL_XSLTPROC_EXE}")
endif()
if(TARGET qif-validate)
  list(APPEND _orvel_pe_executables "$<TARGET_FILE:qif-validate>")
endif()
install(CODE "
set(ORVEL_PE_LIBRARIES [==[$<TARGET_FILE:orvel_qif_validator>]==])
set(ORVEL_PE_EXECUTABLES [==[${_orvel_pe_executables}]==])
set(ORVEL_DLL_DIRS [==[${_orvel_dll_dirs}]==])
set(ORVEL_OBJDUMP [==[${CMAKE_OBJDUMP}]==])
set(ORVEL_STRIP [==[${CMAKE_STRIP}]==])
set(ORVEL_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
include([==[${CMAKE_CURRENT_LIST_DIR}/windows-install-runtime.cmake]==])
")
