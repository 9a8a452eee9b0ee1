# Run by CTest when it reads the build's tests: asks pytest for the test
# ids and adds one CTest test "python.<id>" for each. A collection that
# fails (a package that does not import) becomes one failing test that
# shows pytest's output.
set(_env_args)
foreach(_entry IN LISTS ORVEL_PYTHON_ENV)
  list(APPEND _env_args "${_entry}")
endforeach()
execute_process(
  COMMAND ${ORVEL_CMAKE} -E env ${_env_args}
          "${ORVEL_PYTHON}" -m pytest --collect-only -q -p no:cacheprovider "${ORVEL_PYTHON_TESTS}"
  WORKING_DIRECTORY "${ORVEL_PYTHON_TESTS}"
  OUTPUT_VARIABLE _collected ERROR_VARIABLE _collected_errors RESULT_VARIABLE _status)
string(REPLACE "\n" ";" _lines "${_collected}")
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ ]+\\.py)::(.+)$")
    set(_id "${_line}")
    string(REGEX REPLACE "^test_([^/]*)\\.py::" "\\1." _name "${_id}")
    add_test("python.${_name}" ${ORVEL_CMAKE} -E env ${_env_args}
             "${ORVEL_PYTHON}" -m pytest -q -p no:cacheprovider "${ORVEL_PYTHON_TESTS}/${_id}")
    set_tests_properties("python.${_name}" PROPERTIES WORKING_DIRECTORY "${ORVEL_PYTHON_TESTS}" TIMEOUT 600)
    math(EXPR _count "${_count} + 1")
  endif()
endforeach()
if(NOT _status EQUAL 0 OR _count EQUAL 0)
  add_test(python.collection ${ORVEL_CMAKE} -E env ${_env_args}
           "${ORVEL_PYTHON}" -m pytest --collect-only -q -p no:cacheprovider "${ORVEL_PYTHON_TESTS}")
  set_tests_properties(python.collection PROPERTIES WORKING_DIRECTORY "${ORVEL_PYTHON_TESTS}")
endif()
