# The reports that the consumer, built against an installed package, must
# write byte for byte on every platform: expected/<sample path below
# qif3-samples>.xml. The Linux build writes exactly these files; a Windows
# package under Wine must write the same.
set(_orvel_expected_reports_dir "${CMAKE_CURRENT_LIST_DIR}/expected")

# orvel_check_expected_reports(SAMPLES_DIR dir WORK_DIR dir TOOLS_DIR dir
#                              [WINE_PATHS] [WORKING_DIRECTORY dir] COMMAND consumer...)
# Runs COMMAND INPUT REPORT TOOLS_DIR for each expected report and compares.
# WINE_PATHS hands the paths over in the Windows form Wine maps to them
# (Z: is the Unix root).
function(orvel_check_expected_reports)
  cmake_parse_arguments(arg "WINE_PATHS" "SAMPLES_DIR;WORK_DIR;TOOLS_DIR;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${arg_WORK_DIR}")
  endif()
  file(GLOB_RECURSE expected LIST_DIRECTORIES false RELATIVE "${_orvel_expected_reports_dir}"
       "${_orvel_expected_reports_dir}/*.xml")
  if(NOT expected)
    message(FATAL_ERROR "no expected reports in ${_orvel_expected_reports_dir}")
  endif()
  foreach(name IN LISTS expected)
    string(REGEX REPLACE "\\.xml$" "" sample "${name}")
    set(input "${arg_SAMPLES_DIR}/${sample}")
    set(report "${arg_WORK_DIR}/reports/${name}")
    get_filename_component(report_dir "${report}" DIRECTORY)
    file(MAKE_DIRECTORY "${report_dir}")
    file(REMOVE "${report}")
    set(args "${input}" "${report}" "${arg_TOOLS_DIR}")
    if(arg_WINE_PATHS)
      set(wine_args "")
      foreach(path IN LISTS args)
        string(REPLACE "/" "\\" path "${path}")
        list(APPEND wine_args "Z:${path}")
      endforeach()
      set(args "${wine_args}")
    endif()
    execute_process(COMMAND ${arg_COMMAND} ${args} WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the consumer failed (${rc}) on ${sample}:\n${out}\n${err}")
    endif()
    if(NOT EXISTS "${report}")
      message(FATAL_ERROR "the consumer wrote no report for ${sample}:\n${out}\n${err}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${report}" "${_orvel_expected_reports_dir}/${name}"
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      file(READ "${report}" got)
      message(FATAL_ERROR "the report of ${sample} differs from ${_orvel_expected_reports_dir}/${name}; it reads:\n${got}")
    endif()
    message(STATUS "same report as expected: ${sample}")
  endforeach()
endfunction()
