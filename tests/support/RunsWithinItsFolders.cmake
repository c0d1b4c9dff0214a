# Runs a test program as a developer runs it by hand from a shell (no store folder set, HOME an
# empty folder) and fails when the program left anything in that HOME: every test program must
# keep its registry store, and everything else it writes, in its own temporary folders.
#
#   cmake -DPROGRAM=<test program> -DFILTER=<gtest filter> -DHOME=<scratch folder> -P <this file>

file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${HOME})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=VARNQUIL_REGISTRY_DIR --unset=XDG_CONFIG_HOME
          HOME=${HOME} ${PROGRAM} --gtest_filter=${FILTER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_filter=${FILTER} failed (${result}):\n${output}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true ${HOME}/* ${HOME}/.*)
file(REMOVE_RECURSE ${HOME})
if(left)
  list(JOIN left "\n  " left)
  message(FATAL_ERROR "${PROGRAM} --gtest_filter=${FILTER} wrote into the user's home:\n  ${left}")
endif()
