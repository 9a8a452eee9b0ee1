# Install-time half of windows-install.cmake: copies every non-system DLL
# that the installed DLL and programs import, directly or through another
# DLL, into the installed bin folder. Set by the install rule:
#   ORVEL_PE_LIBRARIES, ORVEL_PE_EXECUTABLES   the build's files that get installed
#   ORVEL_DLL_DIRS    folders searched, in order, for the DLLs they import
#   ORVEL_OBJDUMP     the tool chain's objdump, which reads the import tables
#   ORVEL_STRIP       its strip, for `cmake --install --strip` (the DLLs and xsltproc.exe)
#   ORVEL_BINDIR      the bin folder below the install prefix
include("${CMAKE_CURRENT_LIST_DIR}/windows-system-dlls.cmake")

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${ORVEL_OBJDUMP}")
# System DLLs are neither searched for nor copied, even when a dependency's
# folder holds a redistributable copy of one.
set(_system "${ORVEL_WINDOWS_SYSTEM_DLL_REGEX}")
foreach(_dll IN LISTS ORVEL_WINDOWS_SYSTEM_DLLS)
  string(REPLACE "." "\\." _dll "${_dll}")
  list(APPEND _system "^${_dll}$")
endforeach()
file(GET_RUNTIME_DEPENDENCIES
  LIBRARIES ${ORVEL_PE_LIBRARIES}
  EXECUTABLES ${ORVEL_PE_EXECUTABLES}
  DIRECTORIES ${ORVEL_DLL_DIRS}
  PRE_EXCLUDE_REGEXES ${_system}
  RESOLVED_DEPENDENCIES_VAR _resolved
  UNRESOLVED_DEPENDENCIES_VAR _unresolved
  CONFLICTING_DEPENDENCIES_PREFIX _conflicting)
if(_unresolved)
  string(REPLACE ";" ", " _unresolved "${_unresolved}")
  string(REPLACE ";" "\n  " _dirs "${ORVEL_DLL_DIRS}")
  message(FATAL_ERROR "the installed files import ${_unresolved}, which is not part of Windows "
                      "and is in none of these folders:\n  ${_dirs}")
endif()
# A DLL is looked for beside the file that imports it first, so Xerces-C
# finds the dependency folder's copy of the runtime and the project's DLL
# the tool chain's. Copies with the same bytes are one DLL; different DLLs
# of one name cannot both sit beside the programs.
set(_details "")
foreach(_name IN LISTS _conflicting_FILENAMES)
  set(_first "")
  foreach(_copy IN LISTS _conflicting_${_name})
    file(SHA256 "${_copy}" _hash)
    if(NOT _first)
      set(_first "${_hash}")
    elseif(NOT _hash STREQUAL _first)
      string(APPEND _details "\n  ${_name}: ${_conflicting_${_name}}")
      break()
    endif()
  endforeach()
endforeach()
if(_details)
  message(FATAL_ERROR "the installed files need different DLLs of the same name:${_details}")
endif()
# CMake leaves a name it found twice out of the resolved list.
set(_files "")
set(_names "")
foreach(_name IN LISTS _conflicting_FILENAMES)
  list(GET _conflicting_${_name} 0 _first)
  list(APPEND _resolved "${_first}")
endforeach()
foreach(_dll IN LISTS _resolved)
  get_filename_component(_name "${_dll}" NAME)
  string(TOLOWER "${_name}" _name)
  list(FIND _names "${_name}" _at)
  if(_at EQUAL -1)
    list(APPEND _names "${_name}")
    list(APPEND _files "${_dll}")
  endif()
endforeach()

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ORVEL_BINDIR}" TYPE SHARED_LIBRARY
     FILES ${_files})
if(CMAKE_INSTALL_DO_STRIP AND ORVEL_STRIP)
  # xsltproc.exe is installed as a program, which CMake does not strip.
  set(_stripped "${_files}")
  if(EXISTS "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ORVEL_BINDIR}/xsltproc.exe")
    list(APPEND _stripped "xsltproc.exe")
  endif()
  foreach(_dll IN LISTS _stripped)
    get_filename_component(_name "${_dll}" NAME)
    execute_process(COMMAND "${ORVEL_STRIP}" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ORVEL_BINDIR}/${_name}"
                    RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "${ORVEL_STRIP} failed on ${_name}")
    endif()
  endforeach()
endif()
