# Included by CTest before it runs the tests (see varnquil_discover_suites): lists the test
# program's cases and writes one CTest test per test suite into OUTPUT. A suite's test runs all its
# cases in one process, so a sanitized program starts some three hundred times instead of once per
# case; `ctest -R Suite` selects it, and a failing case is named in its output.

# A suite's test counts as skipped only when every case it ran was skipped: gtest then passes none,
# lists the skipped ones and ends without a list of failed cases.
set(VARNQUIL_ALL_SKIPPED
    "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")

function(varnquil_add_suites)
  cmake_parse_arguments(ARG "" "PROGRAM;WORKING_DIRECTORY;RESOURCE_LOCK;OUTPUT"
                        "LAUNCHER;LABELS" ${ARGN})
  execute_process(
    COMMAND ${ARG_LAUNCHER} ${ARG_PROGRAM} --gtest_list_tests
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_PROGRAM} failed (${result}):\n${listing}${errors}")
  endif()
  # A suite line starts with its name and a dot (a typed suite's comment on its type follows);
  # case lines are indented, and gtest's own main says where it comes from in a sentence.
  string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." suite_lines "${listing}")
  set(launcher "")
  if(ARG_LAUNCHER)
    set(launcher "[==[${ARG_LAUNCHER}]==] ")
  endif()
  set(script "")
  foreach(line IN LISTS suite_lines)
    string(REGEX REPLACE "^\n?(.*)\\.$" "\\1" suite "${line}")
    string(APPEND script
      "add_test([==[${suite}]==] ${launcher}[==[${ARG_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]\n"
      "  LABELS [==[${ARG_LABELS}]==]\n"
      "  SKIP_REGULAR_EXPRESSION [==[${VARNQUIL_ALL_SKIPPED}]==])\n")
    if(ARG_RESOURCE_LOCK)
      string(APPEND script
        "set_tests_properties([==[${suite}]==] PROPERTIES RESOURCE_LOCK [==[${ARG_RESOURCE_LOCK}]==]\n"
        "  COST 1000)\n")
    endif()
  endforeach()
  file(WRITE ${ARG_OUTPUT} "${script}")
endfunction()
