# Reads the library's dynamic symbol table and insists that the only symbols
# it defines are the constructor, destructor and Validate of QIFValidator.
execute_process(COMMAND nm -D --defined-only -C "${LIBRARY}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.*)$")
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
