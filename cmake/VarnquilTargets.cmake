# Helpers that keep every folder's CMakeLists.txt a few lines long.
#
# A library is every *.cpp of its folder and of its ROOMS (sub-folders that group its files by
# what they hold), except the programs' entry files, which are named *Main.cpp; adding a class
# file needs no CMake change. OWN_UNITS names the files, relative to the folder, that the unity
# build compiles on their own (see varnquil_unity_build).

function(varnquil_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;OWN_UNITS;ROOMS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(room IN LISTS ARG_ROOMS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "Main\\.cpp$")
  if(sources)
    add_library(varnquil_${name} STATIC ${sources})
    list(TRANSFORM ARG_OWN_UNITS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    varnquil_unity_build(varnquil_${name} ${ARG_OWN_UNITS})
    target_include_directories(varnquil_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(varnquil_${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  else()
    add_library(varnquil_${name} INTERFACE)
    target_include_directories(varnquil_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(varnquil_${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# With VARNQUIL_UNITY_BUILD, compiles the target's own *.cpp files in batches of
# VARNQUIL_UNITY_BATCH, each batch one translation unit that includes its files: the headers they
# share are read, and their inline code compiled, once per batch instead of once per file. The
# batch files name their sources relative to the source root, so ccache shares the batches'
# objects between checkouts as it does single files'. The files given after the target are
# compiled on their own: those that include the X11 headers, whose macros break the files after
# them. Any two other files of a target may share a batch, so a file's file-local names (an
# anonymous namespace's constants, helpers and aliases) differ from those of the target's others.
function(varnquil_unity_build target)
  if(NOT VARNQUIL_UNITY_BUILD)
    return()
  endif()
  set(own_units ${ARGN})
  get_target_property(all_sources ${target} SOURCES)
  set(sources)
  foreach(source IN LISTS all_sources)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} NORMALIZE in_sources)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${source} NORMALIZE in_build)
    list(FIND own_units ${source} own)
    if(source MATCHES "\\.cpp$" AND in_sources AND NOT in_build AND own EQUAL -1)
      list(APPEND sources ${source})
    endif()
  endforeach()
  list(LENGTH sources count)
  set(batch 0)
  set(index 0)
  while(index LESS count)
    set(content "")
    foreach(offset RANGE 1 ${VARNQUIL_UNITY_BATCH})
      if(index LESS count)
        list(GET sources ${index} source)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR index "${index} + 1")
      endif()
    endforeach()
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/Batch${batch}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "${content}")
    target_sources(${target} PRIVATE ${unit})
    math(EXPR batch "${batch} + 1")
  endwhile()
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

# A program of the suite: its entry file <Program>Main.cpp in the calling folder. A program
# listed in VARNQUIL_PROGRAM_VERSIONS carries its version as a note in its file.
function(varnquil_program name main)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  foreach(entry IN LISTS VARNQUIL_PROGRAM_VERSIONS)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 program)
    if(program STREQUAL name)
      list(GET fields 1 version)
      varnquil_version_note(${name} ${version})
    endif()
  endforeach()
endfunction()

# Puts the four-part version into the program's file as an ELF note (cmake/VersionNote.cpp.in);
# missing parts count as 0. The note goes into the executable itself, never into a library, so
# each program carries its own.
function(varnquil_version_note target version)
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(SUBLIST parts 0 4 parts)
  list(JOIN parts ", " NOTE_NUMBERS)
  set(NOTE_TARGET ${target})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}VersionNote.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionNote.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# One test program per tests/<folder>: every *Test.cpp in it. Each test suite of the program is
# one CTest test (varnquil_discover_suites); with EACH_CASE_ALONE each case is, in a process of its
# own. LAUNCHER runs the program (for listing its tests too); tests sharing a RESOURCE_LOCK never
# run at the same time. OWN_UNITS as for a library.
function(varnquil_test_suite folder)
  cmake_parse_arguments(ARG "EACH_CASE_ALONE" "LAUNCHER;RESOURCE_LOCK" "DEPENDS;LABELS;OWN_UNITS"
                        ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*Test.cpp)
  if(NOT sources)
    return()
  endif()
  set(target varnquil_${folder}_tests)
  # Each program keeps the registry store in a temporary folder of its own (OwnRegistryStore.cpp).
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/OwnRegistryStore.cpp)
  list(TRANSFORM ARG_OWN_UNITS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
  varnquil_unity_build(${target} ${ARG_OWN_UNITS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    VARNQUIL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data"
    VARNQUIL_TEST_HELPER_DIR="${CMAKE_BINARY_DIR}/tests/helpers")
  set(labels ${folder} ${ARG_LABELS})
  set(properties LABELS "${labels}")
  if(ARG_RESOURCE_LOCK)
    # Tests that take turns form one chain: started first (CTest starts the costliest first until
    # it has measured them), the chain runs beside the other tests instead of after them.
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK} COST 1000)
  endif()
  if(ARG_LAUNCHER)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_LAUNCHER})
  endif()
  if(ARG_EACH_CASE_ALONE)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ${properties}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  else()
    varnquil_discover_suites(${target} LABELS ${labels} RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  add_dependencies(${target} varnquil_test_helpers)
  varnquil_test_compile_options(${target})
  varnquil_test_headers()
  target_precompile_headers(${target} REUSE_FROM varnquil_test_headers)
endfunction()

# Registers the test program's suites with CTest when CTest starts and the program is newer than
# the last listing (cmake/VarnquilAddSuites.cmake), as gtest_discover_tests does for single cases.
function(varnquil_discover_suites target)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LABELS" ${ARGN})
  get_target_property(launcher ${target} CROSSCOMPILING_EMULATOR)
  if(NOT launcher)
    set(launcher "")
  endif()
  set(program $<TARGET_FILE:${target}>)
  set(tests ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include} CONTENT
"if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${tests}]==] OR NOT [==[${tests}]==] IS_NEWER_THAN [==[${program}]==]
     OR NOT [==[${tests}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${PROJECT_SOURCE_DIR}/cmake/VarnquilAddSuites.cmake]==])
    varnquil_add_suites(PROGRAM [==[${program}]==] LAUNCHER [==[${launcher}]==]
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] LABELS [==[${ARG_LABELS}]==]
      RESOURCE_LOCK [==[${ARG_RESOURCE_LOCK}]==] OUTPUT [==[${tests}]==])
  endif()
  include([==[${tests}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# Test bodies are mostly assertion macros: optimising them costs about two thirds of their compile
# time and buys nothing, as the code under test comes optimised from its libraries. Undefined
# behaviour is looked for in the code under test, which comes instrumented from its libraries;
# instrumenting every assertion macro as well doubles the tests' compile time.
function(varnquil_test_compile_options target)
  target_compile_options(${target} PRIVATE -O0)
  if(VARNQUIL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
endfunction()

# The test framework's header and the standard headers most tests use, precompiled once for all
# test programs (they are compiled with the same options) instead of once per program.
function(varnquil_test_headers)
  if(TARGET varnquil_test_headers)
    return()
  endif()
  set(unit ${CMAKE_BINARY_DIR}/varnquil_test_headers/TestHeaders.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "// The precompiled test headers' own unit.\n")
  add_library(varnquil_test_headers OBJECT ${unit})
  target_link_libraries(varnquil_test_headers PRIVATE GTest::gtest)
  varnquil_test_compile_options(varnquil_test_headers)
  target_precompile_headers(varnquil_test_headers PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <filesystem> <functional> <memory> <string> <vector>)
endfunction()

# One benchmark program per bench/*Bench.cpp.
function(varnquil_benchmark source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(stem ${source} NAME_WE)
  add_executable(${stem} ${source})
  target_link_libraries(${stem} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
endfunction()
