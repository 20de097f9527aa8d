# Shared build helpers.

# Warnings for our own targets.
function(tv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # In a unity build every source but the batch's file counts as a header to GCC, which then
  # warns about each use of a file-local type in a class (cmake/BuildSpeed.cmake).
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Adds every subfolder of the current folder that holds a CMakeLists.txt, in
# name order. Each subsystem folder uses it so that pieces can be added
# without touching a shared list.
function(tv_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# GUI tests run each on a virtual X display of their own (ctest starts them
# through this wrapper), so parallel tests never share focus or pop-up grabs.
function(tv_gui_test_display target)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/run-on-own-display)
endfunction()

# tv_add_gtest(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI] [APP] [COST n])
# One test executable; its cases are discovered when ctest runs (so listing
# them never needs a display at build time). GUI tests get a QApplication,
# the others a QCoreApplication; every test runs with its own temporary XDG
# folders and the message-box recorder installed (tests/support). APP tests
# link the whole program (tv_app) and start with its registrations made, as
# main() makes them.
function(tv_add_gtest name)
  cmake_parse_arguments(T "GUI;APP" "COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tv_warnings(${name})
  set(entry tv_test_main)
  if(T_APP)
    set(entry ${entry}_app)
  endif()
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${entry}_gui)
    tv_gui_test_display(${name})
  else()
    target_link_libraries(${name} PRIVATE ${entry})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # COST: a program whose cases take long (tens of seconds) says so, so that a
  # parallel ctest without timings of an earlier run starts them first rather
  # than last, where they would stretch the suite's wall time.
  set(cost)
  if(T_COST)
    set(cost COST ${T_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT 300 LABELS ${name} ${cost})
endfunction()

# tv_add_fuzzer(name SOURCES a.cpp ... LIBS lib1 ...)
# A libFuzzer target, built only when configured with -DTARVELIN_FUZZ=ON (clang). To add one:
# make a folder tests/fuzz/<name>/ holding a CMakeLists.txt that calls tv_add_fuzzer(<name> ...),
# the .cpp with LLVMFuzzerTestOneInput, and corpus/ with a few small valid inputs as seeds.
# The executable is bin/fuzz_<name>; scripts/test-sanitize runs every folder's target briefly
# and bench/fuzz/run-fuzzers runs them for as long as asked. Targets that need a Qt
# application or temporary XDG folders take them from tests/fuzz/FuzzSupport.h.
function(tv_add_fuzzer name)
  if(NOT TARVELIN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${F_SOURCES})
  tv_warnings(${target})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE tv_fuzz_support ${F_LIBS})
  add_dependencies(tv_fuzzers ${target})
endfunction()
