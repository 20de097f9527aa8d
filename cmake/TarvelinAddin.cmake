# tarvelin_add_addin(<target> CLSID <{class id}> SOURCES <sources...> [LIBS <libraries...>])
#
# Builds an add-in: a shared library with one class derived from
# CTarvelinAddin (automation/sdk/TarvelinAddin.h) and the TARVELIN_ADDIN
# entry points, compiled against the program's interface header. The class
# id is the add-in's own: make a new one for every add-in (uuidgen).
# Register the built library with tarvelin-regaddin.
function(tarvelin_add_addin target)
  cmake_parse_arguments(A "" "CLSID" "SOURCES;LIBS" ${ARGN})
  if(NOT A_CLSID OR NOT A_CLSID MATCHES "^{[0-9A-Fa-f-]+}$")
    message(FATAL_ERROR "tarvelin_add_addin(${target}): CLSID {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} is required")
  endif()
  add_library(${target} MODULE ${A_SOURCES})
  tv_warnings(${target})
  target_compile_definitions(${target} PRIVATE TARVELIN_ADDIN_CLSID="${A_CLSID}")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}
                             $<TARGET_PROPERTY:tv_typelib,INTERFACE_INCLUDE_DIRECTORIES>)
  # The interface header is generated.
  add_dependencies(${target} tv_typelib)
  target_link_libraries(${target} PRIVATE tv_platform_com tv_platform_registry Qt6::Core ${A_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
