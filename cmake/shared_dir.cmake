# Where the build finds the QIF schema set and the sample documents.
#
# ORVEL_SHARED_DIR comes from -DORVEL_SHARED_DIR, else from the
# environment variable of that name, else ../shared beside the sources. A
# folder named either way that does not hold qif3/QIFApplications/
# QIFDocument.xsd stops the configuration: building against another
# schema set than the one named would pass silently otherwise.
# ORVEL_SCHEMA_DIR, when set, names the schema set alone.
#
# Also run as a script (cmake -DORVEL_SHARED_DIR=... -P shared_dir.cmake)
# by the tests, to check the message.

function(orvel_check_schema_set shared_dir schema_dir)
  if(NOT EXISTS "${schema_dir}/QIFApplications/QIFDocument.xsd")
    if(schema_dir STREQUAL "${shared_dir}/qif3")
      message(FATAL_ERROR "ORVEL_SHARED_DIR is '${shared_dir}', which does not hold the QIF schema set "
                          "(qif3/QIFApplications/QIFDocument.xsd); set it to the folder that holds qif3/ "
                          "and qif3-samples/")
    else()
      message(FATAL_ERROR "ORVEL_SCHEMA_DIR is '${schema_dir}', which holds no QIFApplications/QIFDocument.xsd")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT ORVEL_SCHEMA_DIR)
    set(ORVEL_SCHEMA_DIR "${ORVEL_SHARED_DIR}/qif3")
  endif()
  orvel_check_schema_set("${ORVEL_SHARED_DIR}" "${ORVEL_SCHEMA_DIR}")
  message(STATUS "schema set: ${ORVEL_SCHEMA_DIR}")
endif()
