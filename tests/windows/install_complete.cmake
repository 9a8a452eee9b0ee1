# Installs a finished Windows build and checks that the installed tree runs
# on a machine that has nothing but Windows: the package files are there,
# and every DLL that an installed .exe or .dll imports is either part of
# Windows or in the installed bin folder, the folder the programs load their
# DLLs from. Checking every PE file of the tree, the copied DLLs included,
# makes the check transitive. Run with cmake -P and:
#   BUILD_DIR    the build tree to install
#   WORK_DIR     a scratch folder, emptied first; the tree goes to WORK_DIR/stage/orvel-qif
#   OBJDUMP      the tool chain's objdump
#   SYSTEM_DLLS  cmake/windows-system-dlls.cmake
#   CLI          1 when the build has qif-validate.exe, which must be installed then
include("${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake")
orvel_require_variables(BUILD_DIR WORK_DIR OBJDUMP SYSTEM_DLLS CLI)
include("${SYSTEM_DLLS}")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(stage "${WORK_DIR}/stage")
set(prefix "/orvel-qif")
set(root "${stage}${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${stage}"
                        ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install failed (${rc}):\n${out}\n${err}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
foreach(file IN LISTS installed)
  string(FIND "/${file}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "installed outside the prefix ${prefix}: /${file}")
  endif()
endforeach()

set(problems "")
set(cli_file "")
if(CLI)
  set(cli_file bin/qif-validate.exe)
endif()
foreach(file ${cli_file} include/QIFValidator.h bin/liborvel_qif_validator.dll lib/liborvel_qif_validator.dll.a
             lib/cmake/orvel_qif_validator/orvel_qif_validatorConfig.cmake
             lib/cmake/orvel_qif_validator/orvel_qif_validatorConfigVersion.cmake
             lib/cmake/orvel_qif_validator/orvel_qif_validator_targets.cmake
             bin/xsltproc.exe
             share/orvel_qif_validator/resources/QIFApplications/QIFDocument.xsd
             share/orvel_qif_validator/resources/QIFLibrary/xmldsig-core-schema.xsd
             share/orvel_qif_validator/resources/QIFCheck/Check.xsl)
  if(NOT EXISTS "${root}/${file}")
    list(APPEND problems "not installed: ${file}")
  endif()
endforeach()

# The import table of every PE file below the prefix, read once.
file(GLOB_RECURSE pe_files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
list(FILTER pe_files INCLUDE REGEX "\\.([dD][lL][lL]|[eE][xX][eE])$")
set(imported_anywhere "")
foreach(file IN LISTS pe_files)
  execute_process(COMMAND "${OBJDUMP}" -p "${root}/${file}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT dump MATCHES "file format pei-x86-64")
    message(FATAL_ERROR "${OBJDUMP} cannot read ${file} as a 64-bit Windows file:\n${err}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
  set(imports "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    list(APPEND imports "${dll}")
  endforeach()
  list(REMOVE_DUPLICATES imports)
  set(imports_of_${file} "${imports}")
  list(APPEND imported_anywhere ${imports})
endforeach()
list(REMOVE_DUPLICATES imported_anywhere)

# The file names present in bin, in lower case like the imports.
file(GLOB bin_files RELATIVE "${root}/bin" "${root}/bin/*")
set(present "")
foreach(dll IN LISTS bin_files)
  string(TOLOWER "${dll}" dll)
  list(APPEND present "${dll}")
endforeach()

# Sets `out` to one line per import that neither Windows nor bin provides,
# as if the DLLs named in `hidden` were absent from bin.
function(missing_imports out hidden)
  set(result "")
  foreach(file IN LISTS pe_files)
    foreach(dll IN LISTS imports_of_${file})
      list(FIND ORVEL_WINDOWS_SYSTEM_DLLS "${dll}" system)
      if(NOT system EQUAL -1 OR dll MATCHES "${ORVEL_WINDOWS_SYSTEM_DLL_REGEX}")
        continue()
      endif()
      list(FIND present "${dll}" found)
      list(FIND hidden "${dll}" gone)
      if(found EQUAL -1 OR NOT gone EQUAL -1)
        list(APPEND result "${file} imports ${dll}, which is not in bin/ and not part of Windows")
      endif()
    endforeach()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

missing_imports(missing "")
list(APPEND problems ${missing})

# The check itself must see what it is for: every DLL in bin that something
# imports, taken away, has to be reported missing. An objdump whose output
# reads differently would otherwise find no imports and pass any tree.
list(FIND imported_anywhere "libxerces-c.dll" xerces)
if(xerces EQUAL -1)
  list(APPEND problems "no installed file imports libxerces-c.dll: the import tables were not read")
endif()
foreach(dll IN LISTS present)
  list(FIND imported_anywhere "${dll}" used)
  if(used EQUAL -1)
    continue()
  endif()
  missing_imports(without "${dll}")
  string(FIND "${without}" "imports ${dll}," noticed)
  if(noticed EQUAL -1)
    list(APPEND problems "the check does not notice a missing ${dll}")
  endif()
endforeach()

if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "the installed tree ${root} is incomplete:\n  ${problems}")
endif()
list(LENGTH pe_files pe_count)
list(JOIN bin_files " " bin_list)
message(STATUS "complete: ${pe_count} Windows files; bin/ holds ${bin_list}")
