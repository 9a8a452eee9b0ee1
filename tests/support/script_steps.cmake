# Steps of the test scripts run with cmake -P (tests/consumer,
# tests/windows): include with
#   include("${CMAKE_CURRENT_LIST_DIR}/<path to>/support/script_steps.cmake")

# Stops the script, naming the first of the variables given that is not set.
function(orvel_require_variables)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${var} is not set")
    endif()
  endforeach()
endfunction()

# Runs the command; stops the script with its output when it fails, else
# leaves its standard output in run_output.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
