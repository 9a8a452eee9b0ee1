# Installs a finished build of orvel_qif_validator and uses the installed
# package from the consumer project. Run with cmake -P and:
#   BUILD_DIR            the build tree to install
#   CONSUMER_SOURCE_DIR  this folder
#   WORK_DIR             a scratch folder, emptied first
#   GENERATOR, CXX_COMPILER  those of the build, for the consumer
#   SAMPLE               a QIF document that is valid against the schema
#   SAMPLES_DIR          the public QIF samples, for the expected reports (expected_reports.cmake)
#
# The install goes through DESTDIR into a staging folder, so a rule that
# ignores the prefix shows up as a file outside it instead of landing in the
# real file system. Using the package from the staging folder also shows
# that it is relocatable.
include("${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake")
orvel_require_variables(BUILD_DIR CONSUMER_SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER SAMPLE SAMPLES_DIR)

function(expect_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(stage "${WORK_DIR}/stage")
set(prefix "/opt/orvel-qif")
set(root "${stage}${prefix}")

run(${CMAKE_COMMAND} -E env "DESTDIR=${stage}" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
set(outside "")
foreach(file IN LISTS installed)
  string(FIND "/${file}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    list(APPEND outside "/${file}")
  endif()
endforeach()
if(outside)
  list(LENGTH outside count)
  list(GET outside 0 first)
  message(FATAL_ERROR "${count} installed files lie outside the prefix ${prefix}, e.g. ${first}")
endif()

expect_file("${root}/include/QIFValidator.h")
expect_file("${root}/bin/qif-validate")
file(GLOB config "${root}/lib*/cmake/orvel_qif_validator/orvel_qif_validatorConfig.cmake")
if(NOT config)
  message(FATAL_ERROR "no package configuration below ${root}/lib*/cmake")
endif()
set(resources "${root}/share/orvel_qif_validator/resources")
expect_file("${resources}/QIFApplications/QIFDocument.xsd")

run(${CMAKE_COMMAND} -S "${CONSUMER_SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${root}"
    "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_CXX_FLAGS}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
string(FIND "${run_output}" "orvel_qif_validator_RESOURCES_DIR=${resources}\n" at)
if(at LESS 0)
  message(FATAL_ERROR "the package does not name its installed resources ${resources}:\n${run_output}")
endif()
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")

# The installed tool finds its library and its resources beside itself.
run("${root}/bin/qif-validate" --version)
run("${root}/bin/qif-validate" --help)
string(FIND "${run_output}" "(default: ${root}/bin/../share/orvel_qif_validator/resources)" at)
if(at LESS 0)
  message(FATAL_ERROR "the installed tool does not default to its installed resources:\n${run_output}")
endif()

if(EXISTS "${resources}/QIFCheck/Check.xsl")
  # The consumer takes its resources folder from the package variable.
  run("${WORK_DIR}/build/consumer" "${SAMPLE}" "${WORK_DIR}/consumer-report.xml" /usr)
  expect_file("${WORK_DIR}/consumer-report.xml")
  execute_process(COMMAND "${root}/bin/qif-validate" "${SAMPLE}" "${WORK_DIR}/tool-report.xml"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed tool gave ${rc} on a clean sample:\n${err}")
  endif()
  # The reports a Windows package must write too (tests/windows).
  include("${CONSUMER_SOURCE_DIR}/expected_reports.cmake")
  orvel_check_expected_reports(SAMPLES_DIR "${SAMPLES_DIR}" WORK_DIR "${WORK_DIR}" TOOLS_DIR /usr
                               COMMAND "${WORK_DIR}/build/consumer")
else()
  message(STATUS "no QIFCheck/Check.xsl installed yet: validation runs skipped")
endif()
