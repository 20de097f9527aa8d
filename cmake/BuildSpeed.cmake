# Build speed: what a clean build spends its time on, and how it is kept short.
#
# - Each target's sources are compiled in batches of up to sixteen (unity builds, set in
#   CMakeLists.txt), so that a batch reads the Qt, GoogleTest and project headers its sources
#   share once instead of once per source. The price: a source must not rely on another's
#   file-local names (two `namespace { ... }` helpers of one name in one target collide), and a
#   source that must come first in its own translation unit is left out of the batches
#   (SKIP_UNITY_BUILD_INCLUSION, e.g. the ones that include Python.h before Qt's keyword macros).
# - The test programs' own code is compiled without optimisation (tv_speed_up_build below): it is
#   mostly GoogleTest's macros and calls into the program's libraries, which keep theirs, and
#   optimising it took nearly half of its compile time.
# - Programs and libraries are linked by lld where it is installed (CMakeLists.txt).
#
# Together they took a clean build of everything (program, tests, benchmarks; 8 processors, no
# compiler cache) from 3,123 s of summed step times to 1,441 s, and from 397 s to 197 s of wall
# time. tools/buildtime/ninja-step-time sums a build folder's step times, to compare two builds.

# Every target defined in `dir` and below.
function(tv_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tv_targets_in(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target is defined: the test programs (the programs that link GoogleTest)
# are compiled without optimisation.
function(tv_speed_up_build)
  tv_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    tv_linked_targets(${target} linked)
    if("GTest::gtest" IN_LIST linked OR "GTest::GTest" IN_LIST linked)
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endforeach()
endfunction()
