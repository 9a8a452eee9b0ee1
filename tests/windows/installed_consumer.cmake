# Uses the Windows package that windows.install_complete installed the way a
# Windows user would: the consumer project (tests/consumer) is cross-built
# against the installed tree alone (find_package, the exported target; the
# dependency folder of the build is not on the search path), then run under
# Wine with only the installed bin folder on the DLL path and the installed
# prefix as the tools folder, so bin\xsltproc.exe is the installed one. Its
# reports must equal the Linux build's (tests/consumer/expected). Run with
# cmake -P and:
#   INSTALL_ROOT         the installed tree (a DESTDIR stage)
#   CONSUMER_SOURCE_DIR  tests/consumer
#   WORK_DIR             a scratch folder, emptied first
#   GENERATOR, TOOLCHAIN_FILE   those of the build
#   SAMPLES_DIR          the public QIF samples
#   WINE                 the wine program; WINEPREFIX comes from the environment
include("${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake")
orvel_require_variables(INSTALL_ROOT CONSUMER_SOURCE_DIR WORK_DIR GENERATOR TOOLCHAIN_FILE SAMPLES_DIR WINE)
if(NOT EXISTS "${INSTALL_ROOT}/bin/liborvel_qif_validator.dll")
  message(FATAL_ERROR "no installed package in ${INSTALL_ROOT}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(build "${WORK_DIR}/build")
run(${CMAKE_COMMAND} -S "${CONSUMER_SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}" "-DCMAKE_PREFIX_PATH=${INSTALL_ROOT}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
set(resources "${INSTALL_ROOT}/share/orvel_qif_validator/resources")
string(FIND "${run_output}" "orvel_qif_validator_RESOURCES_DIR=${resources}\n" at)
if(at LESS 0)
  message(FATAL_ERROR "the package does not name its installed resources ${resources}:\n${run_output}")
endif()
run(${CMAKE_COMMAND} --build "${build}")

# Nothing beside the program but the program: every DLL must come from the
# installed bin folder.
file(GLOB beside "${build}/*.dll" "${build}/*.DLL")
if(beside)
  message(FATAL_ERROR "the consumer build has DLLs of its own: ${beside}")
endif()
string(REPLACE "/" "\\" wine_bin "Z:${INSTALL_ROOT}/bin")
set(consumer ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= "WINEPATH=${wine_bin}"
             "${WINE}" "${build}/consumer.exe")
# Loads: without arguments the consumer only constructs a validator.
execute_process(COMMAND ${consumer} WORKING_DIRECTORY "${build}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer does not start with WINEPATH=${wine_bin} (${rc}):\n${out}\n${err}")
endif()

include("${CONSUMER_SOURCE_DIR}/expected_reports.cmake")
orvel_check_expected_reports(SAMPLES_DIR "${SAMPLES_DIR}" WORK_DIR "${WORK_DIR}" TOOLS_DIR "${INSTALL_ROOT}"
                             WINE_PATHS WORKING_DIRECTORY "${build}" COMMAND ${consumer})
