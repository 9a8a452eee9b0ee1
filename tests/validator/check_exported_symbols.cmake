# Reads the library's table of exported symbols and insists that the only
# symbols it defines are the constructor, destructor and Validate of
# QIFValidator. Run with cmake -P and:
#   LIBRARY   the shared library (.so) or DLL
#   OBJDUMP   for a DLL: the objdump of its tool chain, which reads the PE
#             export table (nm sees no dynamic symbols in a DLL)
#   CXXFILT   for a DLL: the c++filt that demangles its names
if(OBJDUMP)
  execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}"
                  OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
  endif()
  # The names are the lines "[   n] name" of the name pointer table, which
  # ends at the first blank line.
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
  if(at LESS 0)
    message(FATAL_ERROR "${LIBRARY} has no export name table")
  endif()
  string(SUBSTRING "${dump}" ${at} -1 dump)
  string(FIND "${dump}" "\n\n" end)
  string(SUBSTRING "${dump}" 0 ${end} dump)
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${dump}")
  set(mangled "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND mangled "${name}")
  endforeach()
  if(NOT mangled)
    message(FATAL_ERROR "${LIBRARY} exports no names")
  endif()
  execute_process(COMMAND "${CXXFILT}" ${mangled}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CXXFILT} failed")
  endif()
  set(line_pattern "^(.+)$")
else()
  execute_process(COMMAND nm -D --defined-only -C "${LIBRARY}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  set(line_pattern "^[0-9a-fA-F]+ [A-Za-z] (.*)$")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names)
foreach(line IN LISTS lines)
  if(line MATCHES "${line_pattern}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(expected
  "QIFValidation::QIFValidator::QIFValidator(char const*, char const*, char const*, char const*)"
  "QIFValidation::QIFValidator::Validate()"
  "QIFValidation::QIFValidator::~QIFValidator()")
list(SORT expected)
if(NOT names STREQUAL expected)
  string(REPLACE ";" "\n  " shown "${names}")
  message(FATAL_ERROR "Unexpected exported symbols:\n  ${shown}")
endif()
message(STATUS "Exported exactly: ${names}")
