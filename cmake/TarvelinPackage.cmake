# The add-in SDK as a CMake package, for add-ins built outside this source
# tree: the target Tarvelin::addin_sdk (the interface header, the COM
# runtime and registry libraries, QtCore, OpenGL, C++20) and the function
# tarvelin_add_addin. Found by find_package(Tarvelin) in this build folder
# (lib/cmake/Tarvelin) or in an install prefix (cmake --install).
include(CMakePackageConfigHelpers)

set(TV_SDK_INCLUDE_DIR include/tarvelin)
set(TV_PACKAGE_DIR lib/cmake/Tarvelin)
set(TV_BUILD_PACKAGE_DIR ${CMAKE_BINARY_DIR}/${TV_PACKAGE_DIR})

# The generated interface header lies in <typelib include>/resources/typelib.
get_filename_component(tv_typelib_include ${TV_TYPELIB_HEADER} DIRECTORY)
get_filename_component(tv_typelib_include ${tv_typelib_include} DIRECTORY)
get_filename_component(tv_typelib_include ${tv_typelib_include} DIRECTORY)

add_library(tarvelin_addin_sdk INTERFACE)
add_library(Tarvelin::addin_sdk ALIAS tarvelin_addin_sdk)
set_target_properties(tarvelin_addin_sdk PROPERTIES EXPORT_NAME addin_sdk)
target_include_directories(tarvelin_addin_sdk INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<BUILD_INTERFACE:${tv_typelib_include}>
  $<INSTALL_INTERFACE:${TV_SDK_INCLUDE_DIR}>)
target_link_libraries(tarvelin_addin_sdk INTERFACE tv_platform_com tv_platform_registry Qt6::Core OpenGL::GL)
target_compile_features(tarvelin_addin_sdk INTERFACE cxx_std_20)

set(tv_sdk_libraries tv_platform_com tv_platform_registry tv_platform_savefile)
foreach(lib IN LISTS tv_sdk_libraries)
  string(REPLACE "tv_" "" name ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${name} INSTALL_RPATH "$ORIGIN")
endforeach()

install(TARGETS tarvelin_addin_sdk ${tv_sdk_libraries} EXPORT TarvelinTargets
        LIBRARY DESTINATION lib)
install(TARGETS tarvelin-regaddin RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/automation/sdk/TarvelinAddin.h
        DESTINATION ${TV_SDK_INCLUDE_DIR}/automation/sdk)
foreach(folder com registry savefile)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/${folder}/ DESTINATION ${TV_SDK_INCLUDE_DIR}/platform/${folder}
          FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES ${TV_TYPELIB_HEADER} DESTINATION ${TV_SDK_INCLUDE_DIR}/resources/typelib)

install(EXPORT TarvelinTargets NAMESPACE Tarvelin:: DESTINATION ${TV_PACKAGE_DIR})
export(EXPORT TarvelinTargets NAMESPACE Tarvelin:: FILE ${TV_BUILD_PACKAGE_DIR}/TarvelinTargets.cmake)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarvelinConfig.cmake.in
                              ${TV_BUILD_PACKAGE_DIR}/TarvelinConfig.cmake
                              INSTALL_DESTINATION ${TV_PACKAGE_DIR})
write_basic_package_version_file(${TV_BUILD_PACKAGE_DIR}/TarvelinConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
configure_file(${PROJECT_SOURCE_DIR}/cmake/TarvelinAddin.cmake ${TV_BUILD_PACKAGE_DIR}/TarvelinAddin.cmake COPYONLY)
install(FILES ${TV_BUILD_PACKAGE_DIR}/TarvelinConfig.cmake ${TV_BUILD_PACKAGE_DIR}/TarvelinConfigVersion.cmake
              ${TV_BUILD_PACKAGE_DIR}/TarvelinAddin.cmake
        DESTINATION ${TV_PACKAGE_DIR})
