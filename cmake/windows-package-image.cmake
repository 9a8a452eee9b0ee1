# CPack pre-build script of the Windows zip: makes the grammar image of the
# staged resources folder with the build's own orvel_grammar_image.exe
# under Wine, then loads it as the library will (--check) and fails the
# package unless it loads. Without the image every run of the zip's
# qif-validate.exe would compile the schema set first.
#
# Set in CPackConfig.cmake by packaging.cmake:
#   CPACK_ORVEL_GRAMMAR_TOOL   orvel_grammar_image.exe of the build
#   CPACK_ORVEL_EMULATOR       how the build runs Windows programs (Wine)
# WINEPREFIX comes from the caller (scripts/package.sh); the tool finds its
# DLLs in the staged bin folder, which is the DLL path it gets.
set(_stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(_resources "${_stage}/share/orvel_qif_validator/resources")
if(NOT EXISTS "${_resources}/QIFApplications/QIFDocument.xsd")
  message(FATAL_ERROR "the staged package has no resources folder at ${_resources}")
endif()
if(NOT CPACK_ORVEL_EMULATOR OR NOT EXISTS "${CPACK_ORVEL_GRAMMAR_TOOL}")
  message(FATAL_ERROR "the grammar image of the Windows package needs the build's orvel_grammar_image.exe "
                      "and Wine (CMAKE_CROSSCOMPILING_EMULATOR)")
endif()
function(orvel_wine_path out path)
  string(REPLACE "/" "\\" path "${path}")
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()
orvel_wine_path(_bin_win "${_stage}/bin")
orvel_wine_path(_resources_win "${_resources}")
orvel_wine_path(_image_win "${_resources}/QIFApplications/QIFDocument.grammar")
set(ENV{WINEPATH} "${_bin_win}")
execute_process(COMMAND ${CPACK_ORVEL_EMULATOR} "${CPACK_ORVEL_GRAMMAR_TOOL}" "${_resources_win}" "${_image_win}"
                RESULT_VARIABLE _made OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _made EQUAL 0 OR NOT EXISTS "${_resources}/QIFApplications/QIFDocument.grammar")
  message(FATAL_ERROR "orvel_grammar_image.exe made no image (status ${_made}): ${_out}")
endif()
execute_process(COMMAND ${CPACK_ORVEL_EMULATOR} "${CPACK_ORVEL_GRAMMAR_TOOL}" --check "${_resources_win}"
                RESULT_VARIABLE _checked OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _checked EQUAL 0)
  message(FATAL_ERROR "the Windows package's grammar image does not load: ${_out}")
endif()
file(SIZE "${_resources}/QIFApplications/QIFDocument.grammar" _size)
message(STATUS "grammar image made under Wine and loaded: ${_size} bytes")
