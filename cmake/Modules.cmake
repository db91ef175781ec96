# Build helpers shared by every folder. Each folder globs its own sources, so adding a
# file never means editing a list elsewhere.

# __FILE__ never names a path of the machine that built it: a file is named relative to the
# source or build tree, and one of our own targets' folder relative to that folder
# (".\KvComn_Registry.cpp", below; the last map that matches wins).
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/= -fmacro-prefix-map=${CMAKE_BINARY_DIR}/=)

# Warnings for our own code, as errors.
add_library(rx_warnings INTERFACE)
target_compile_options(rx_warnings INTERFACE
  -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers
  # GCC 12 reports false positives inside the standard string code when optimising.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  "-fmacro-prefix-map=$<TARGET_PROPERTY:SOURCE_DIR>/=.\\")

# add_unit_tests(<target> <libraries...> [RUNS <programs...>]): tests/*.cpp of the current
# folder become one GoogleTest program <target>, registered with CTest, linked with the
# libraries and the test-support library (tests/support); the programs of the machine its
# tests start (RUNS: test programs, stand-ins, `programs`) are built before it.
function(add_unit_tests target)
  cmake_parse_arguments(ARG "" "" "RUNS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  add_executable(${target} ${test_sources})
  target_link_libraries(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS} rx_test_main rx_warnings)
  if(ARG_RUNS)
    add_dependencies(${target} ${ARG_RUNS})
  endif()
  # Test names without the parameter's printed value, which holds blanks: CTest keeps no cost
  # for a name with a blank, and runs the longest tests first only by their cost.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "RX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# add_system_library(<target> [DEPS <libraries...>] [TEST_DEPS <libraries...>]
#                    [TEST_RUNS <programs...>]): the *.cpp files of the current folder as one
# static library of the system, with its tests in tests/ (add_unit_tests, with the extra
# libraries TEST_DEPS and the programs TEST_RUNS).
function(add_system_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;TEST_RUNS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE winsim ${ARG_DEPS})
  else()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC winsim ${ARG_DEPS} PRIVATE rx_warnings)
  endif()
  add_unit_tests(${target}_tests ${target} ${ARG_TEST_DEPS} RUNS ${ARG_TEST_RUNS})
endfunction()

# add_machine_binary(<target> <Windows file name> SHARED|EXECUTABLE SOURCES <files...>
#                    [DEPS <libraries...>]): a library or program of the machine, built under its
# file name into bin/ and linked with the layer and the libraries.
function(add_machine_binary target file_name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(kind STREQUAL "SHARED")
    add_library(${target} MODULE ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${file_name})
  elseif(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES SUFFIX "" OUTPUT_NAME ${file_name})
  else()
    message(FATAL_ERROR "${target}: the kind is SHARED or EXECUTABLE, not ${kind}")
  endif()
  target_link_libraries(${target} PRIVATE winsim ${ARG_DEPS} rx_warnings)
endfunction()

# add_standin(<target> <Windows file name> SHARED|EXECUTABLE [DEPS <libraries...>]): one of
# the maker's closed components, the *.cpp files of the current folder built under its Windows
# file name into bin/; its sources know that name as the string literal STANDIN_FILE_NAME.
function(add_standin target file_name kind)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_machine_binary(${target} ${file_name} ${kind} SOURCES ${sources} DEPS ${ARG_DEPS})
  target_compile_definitions(${target} PRIVATE STANDIN_FILE_NAME="${file_name}")
  # Every stand-in has its row in standins/manifest.txt (checked there).
  set_property(GLOBAL APPEND PROPERTY rx_standins ${target})
endfunction()

# add_test_program(<target> <file name> SHARED|EXECUTABLE SOURCES <files...>
#                  [DEPS <libraries...>]): a library or program of the machine that tests load
# or run (not one of the maker's), built under its file name into bin/, where tests find it
# (tests/support/programs.h). A program with a wmain or wWinMain names its entry in DEPS
# (winsim_entry, winsim_afx).
function(add_test_program target file_name kind)
  add_machine_binary(${target} ${file_name} ${kind} ${ARGN})
endfunction()

# include_check(<check> <folder> <comment> <defines> <depends> <targets...>): the check <check>,
# which the targets wait for, runs CheckLayers.cmake with <defines> on the files of <folder>,
# again whenever one of them or <depends> changes.
function(include_check check folder comment defines depends)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${check}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${folder} ${defines} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake ${sources}
    COMMENT "${comment}")
  add_custom_target(${check} DEPENDS ${stamp})
  foreach(target ${ARGN})
    add_dependencies(${target} ${check})
  endforeach()
endfunction()

# check_layers(<name> <folder> <target>): the check <name>_layers, which <target> waits for,
# fails when a file of <folder> includes against the folder order of <folder>/layers.txt
# (CheckLayers.cmake).
function(check_layers name folder target)
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${folder})
  include_check(${name}_layers ${folder} "Checking the include order of ${shown}" "" ${folder}/layers.txt ${target})
endfunction()

# check_outside(<name> <folder> <inside> <targets...>): the check <name>_outside, which the
# targets wait for, fails when a file of <folder> includes a header of <inside>, a library's own
# folder, instead of its public headers (CheckLayers.cmake).
function(check_outside name folder inside)
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${folder})
  include_check(${name}_outside ${folder} "Checking that ${shown} uses the public headers of the layer"
                -DINSIDE=${inside} "" ${ARGN})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(add_present_subdirectories)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
