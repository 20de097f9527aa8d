# tarvelin_add_addin(<target> [CLSID <{class id}>] [SOURCES] <sources...> [LIBS <libraries...>])
#
# Builds an add-in: a shared library with one class derived from
# CTarvelinAddin (automation/sdk/TarvelinAddin.h) and the TARVELIN_ADDIN
# entry points, compiled as C++20 against the program's interface header, its
# COM runtime, QtCore and OpenGL; at run time it uses the COM runtime of the
# program that loads it. The library is <target>.so in the build
# folder of the calling CMakeLists.txt (lib/ of the program's build inside its
# source tree); register it with tarvelin-regaddin.
#
# The class id is the add-in's identity in the classes hive. Without CLSID the
# add-in gets one made from the target's name and its source folder, which
# stays the same from build to build of that folder; give CLSID to fix one of
# your own (uuidgen) before you hand the add-in to others.
#
# Inside the program's source tree this file is included by the top
# CMakeLists.txt; outside it, find_package(Tarvelin) includes it.
function(tarvelin_add_addin target)
  cmake_parse_arguments(A "" "CLSID" "SOURCES;LIBS" ${ARGN})
  set(sources ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  if(NOT sources)
    message(FATAL_ERROR "tarvelin_add_addin(${target}): no source files given")
  endif()
  if(NOT A_CLSID)
    string(UUID uuid NAMESPACE 6F1D3C4A-2B8E-4F0A-9C5D-7E3B1A2F4C60
           NAME "${CMAKE_CURRENT_SOURCE_DIR}/${target}" TYPE SHA1 UPPER)
    set(A_CLSID "{${uuid}}")
  endif()
  if(NOT A_CLSID MATCHES "^{[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+}$")
    message(FATAL_ERROR "tarvelin_add_addin(${target}): CLSID must read {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}")
  endif()
  add_library(${target} MODULE ${sources})
  if(COMMAND tv_warnings)
    tv_warnings(${target})
  endif()
  target_compile_definitions(${target} PRIVATE TARVELIN_ADDIN_CLSID="${A_CLSID}")
  target_link_libraries(${target} PRIVATE Tarvelin::addin_sdk ${A_LIBS})
  # Inside the source tree the interface header is generated first.
  if(TARGET tv_typelib)
    add_dependencies(${target} tv_typelib)
  endif()
  # No run path: the add-in binds to the COM runtime the program has loaded
  # (one allocator, one class table), never to the copy of the SDK it was built
  # against, which may be moved or gone.
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON SKIP_BUILD_RPATH ON INSTALL_RPATH "")
endfunction()
