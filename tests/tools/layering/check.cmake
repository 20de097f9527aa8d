cmake_minimum_required(VERSION 3.25)
# Configures the fixture once cleanly, then once for each case with one file added to it: "ok"
# cases must configure, the others must stop with the layering check's message, which must match
# the case's pattern where it has one. The cases share one build folder (the compiler is looked
# up once), and each one's file is taken out again before the next.
#   name | expected | file written into the fixture | its text | pattern of the message
set(cases
  # Downward dependencies stay allowed.
  "view-links-widgets|ok|links.cmake|target_link_libraries(tv_core_view PUBLIC Qt6::Widgets)"
  "core-includes-platform-angle|ok|core/a.cpp|#include <platform/registry/RegKey.h>"
  "view-includes-model-relative|ok|core/view/a.cpp|#include \"../RayStep.h\""
  "app-includes-automation|ok|app/a.cpp|#include <automation/AddinManager.h>"
  "app-links-automation-privately|ok|links.cmake|target_link_libraries(tv_app PRIVATE tv_automation)"
  "view-links-widgets-from-later-folder|ok|tests/links.cmake|target_link_libraries(tv_core_view PUBLIC Qt6::Widgets)"
  "core-plain-options|ok|links.cmake|target_link_options(tv_core PRIVATE -Wl,--as-needed)\ntarget_compile_options(tv_core PRIVATE -Wall -I\${PROJECT_SOURCE_DIR}/platform)"
  "view-includes-qtwidgets|ok|core/view/a.cpp|#include <QtWidgets/QWidget>"
  "model-includes-qtcore|ok|core/a.cpp|#include <QtCore/QString>"

  # #include, as written from the source root or from the file's folder, quoted or angled.
  "platform-includes-core|refused|platform/a.cpp|#include \"core/RayStep.h\"|platform/ may not include"
  "platform-includes-resources-relative|refused|platform/com/a.cpp|#include \"../../resources/typelib/Tarvelin.h\""
  "core-includes-shell|refused|core/a.cpp|#include \"shell/MainFrame.h\""
  "core-includes-shell-relative|refused|core/a.cpp|#include \"../shell/MainFrame.h\"|core/a.cpp: #include \"../shell/MainFrame.h\""
  "view-includes-graphs|refused|core/view/a.cpp|#include \"graphs/GraphCtrl.h\""
  "view-includes-graphs-relative|refused|core/view/a.cpp|#include \"../../graphs/GraphCtrl.h\""
  "model-includes-view|refused|core/a.cpp|#include \"core/view/TarvelinView.h\"|the headless core may not include"
  "model-includes-view-relative|refused|core/a.h|#include \"view/TarvelinView.h\"|the headless core may not include"
  "graphs-includes-automation|refused|graphs/a.cpp|  #  include \"automation/AddinManager.h\""
  "shell-includes-automation-angle|refused|shell/a.cpp|#include <automation/AddinManager.h>"
  "shell-includes-app|refused|shell/a.h|#include \"app/Main.h\""
  "automation-includes-app-angle|refused|automation/a.hpp|#include <app/ObjectModelRegistration.h>"
  # Headers of a Qt module that needs a display, found through the Qt Core include root.
  "model-includes-qtwidgets|refused|core/a.cpp|#include <QtWidgets/QWidget>|core/a.cpp: #include <QtWidgets/QWidget>: the headless core may include no header of QtGui, QtWidgets"
  "model-includes-qtgui-quoted|refused|core/a.h|#  include \"QtGui/QImage\"|the headless core may include no header of QtGui, QtWidgets"

  # Include directories of the target itself, or handed on by what it links; source or build side.
  "core-include-dir-shell|refused|links.cmake|target_include_directories(tv_core PRIVATE \${PROJECT_SOURCE_DIR}/shell)|tv_core has the include directory .*/shell: "
  "core-include-dir-shell-dotdot|refused|links.cmake|target_include_directories(tv_core PUBLIC \${PROJECT_SOURCE_DIR}/core/../shell)"
  "shell-include-dir-automation-build|refused|links.cmake|target_include_directories(tv_shell PRIVATE $<BUILD_INTERFACE:\${PROJECT_BINARY_DIR}/automation/include>)|tv_shell has the include directory"
  "platform-include-dir-core|refused|links.cmake|target_include_directories(tv_platform_registry INTERFACE \${PROJECT_SOURCE_DIR}/core)|has the include directory .*/core"
  "core-include-dir-through-link|refused|links.cmake|add_library(helper INTERFACE)\ntarget_include_directories(helper INTERFACE \${PROJECT_SOURCE_DIR}/graphs)\ntarget_link_libraries(tv_core PRIVATE helper)|tv_core has the include directory .*/graphs from helper"
  "core-include-dir-from-later-folder|refused|tests/links.cmake|target_include_directories(tv_core PRIVATE \${PROJECT_SOURCE_DIR}/shell)|tv_core has the include directory .*/shell: "

  # The same folders named by compile options: -I and its kin, joined or apart, in SHELL: or a
  # generator expression, relative to the build folder, or handed on by what the target links.
  "core-option-include-shell|refused|links.cmake|target_compile_options(tv_core PRIVATE -I\${PROJECT_SOURCE_DIR}/shell)|tv_core has the include directory .*/shell: "
  "core-option-isystem-apart|refused|links.cmake|target_compile_options(tv_core PRIVATE -isystem \${PROJECT_SOURCE_DIR}/graphs)|tv_core has the include directory .*/graphs: "
  "core-option-shell-include|refused|links.cmake|target_compile_options(tv_core PRIVATE \"SHELL:-iquote \${PROJECT_SOURCE_DIR}/app\")|tv_core has the include directory .*/app: "
  "shell-option-include-genex-build|refused|links.cmake|target_compile_options(tv_shell PUBLIC $<BUILD_INTERFACE:-I\${PROJECT_BINARY_DIR}/automation/include>)|tv_shell has the include directory"
  "core-option-include-relative|refused|links.cmake|target_compile_options(tv_core PRIVATE -I../src/graphs)|tv_core has the include directory"
  "core-option-include-through-link|refused|links.cmake|add_library(helper INTERFACE)\ntarget_compile_options(helper INTERFACE -idirafter\${PROJECT_SOURCE_DIR}/shell)\ntarget_link_libraries(tv_core PRIVATE helper)|tv_core has the include directory .*/shell from helper"
  "core-option-include-from-later-folder|refused|tests/links.cmake|target_compile_options(tv_core PRIVATE -I\${PROJECT_SOURCE_DIR}/shell)|tv_core has the include directory .*/shell: "

  # Links: the message names the link that was added, and the way to it.
  "core-links-widgets|refused|links.cmake|target_link_libraries(tv_core PUBLIC Qt6::Widgets)|tv_core links Qt6::Widgets: "
  "core-links-widgets-genex|refused|links.cmake|target_link_libraries(tv_core PUBLIC $<BUILD_INTERFACE:Qt6::Widgets>)|tv_core links Qt6::Widgets: "
  "core-links-widgets-nested-genex|refused|links.cmake|target_link_libraries(tv_core PRIVATE $<$<CONFIG:Debug>:Qt6::Widgets>)|tv_core links Qt6::Widgets: "
  "core-links-widgets-bare|refused|links.cmake|target_link_libraries(tv_core PUBLIC Qt6Widgets)|tv_core links Qt6::Widgets: "
  "core-links-widgets-flag|refused|links.cmake|target_link_libraries(tv_core PRIVATE -lQt6Widgets)|tv_core links Qt6::Widgets: "
  "core-links-widgets-path|refused|links.cmake|target_link_libraries(tv_core PRIVATE /usr/lib/libQt6Widgets.so.6)|tv_core links Qt6::Widgets: "
  "core-links-versionless-widgets|refused|links.cmake|target_link_libraries(tv_core PUBLIC Qt::Widgets)|tv_core links Qt6::Widgets: "
  "core-links-gl-bare|refused|links.cmake|target_link_libraries(tv_core PRIVATE GL)|tv_core links OpenGL::GL: "
  "core-links-gui-through-platform|refused|links.cmake|target_link_libraries(tv_core PUBLIC tv_platform_gui)|tv_core links tv_platform_gui: "
  "platform-link-brings-widgets-to-core|refused|links.cmake|target_link_libraries(tv_platform_registry PUBLIC Qt6::Widgets)|tv_platform_registry links Qt6::Widgets, which tv_core may not reach \\(tv_core -> tv_platform_core -> tv_platform_registry -> Qt6::Widgets\\)"
  "platform-links-core|refused|links.cmake|target_link_libraries(tv_platform_registry PUBLIC tv_core)|tv_platform_registry links tv_core, which tv_platform_core may not reach \\(tv_platform_core -> tv_platform_registry -> tv_core\\)"
  "platform-links-view-privately|refused|links.cmake|target_link_libraries(tv_platform_registry PRIVATE tv_core_view)|tv_platform_registry links tv_core_view"
  "graphs-links-shell|refused|links.cmake|target_link_libraries(tv_graphs_extra INTERFACE tv_shell)|tv_graphs_extra links tv_shell: "
  "core-links-automation|refused|links.cmake|target_link_libraries(tv_core_extra INTERFACE tv_automation)|tv_core_extra links tv_automation: "
  "shell-links-automation-privately|refused|links.cmake|target_link_libraries(tv_shell PRIVATE tv_automation)|tv_shell links tv_automation: "
  "automation-links-app|refused|links.cmake|target_link_libraries(tv_automation PUBLIC tv_app)|tv_automation links tv_app: "
  "core-links-widgets-from-later-folder|refused|tests/links.cmake|target_link_libraries(tv_core PUBLIC Qt6::Widgets)|tv_core links Qt6::Widgets: "
  "platform-link-from-later-folder-brings-widgets|refused|tests/links.cmake|target_link_libraries(tv_platform_registry INTERFACE Qt6::Widgets)|tv_platform_registry links Qt6::Widgets, which tv_core may not reach"

  # Link flags that hand the linker a library: in the link libraries or the link options.
  "core-links-widgets-wl|refused|links.cmake|target_link_libraries(tv_core PRIVATE -Wl,--no-as-needed,-lQt6Widgets)|tv_core links Qt6::Widgets: "
  "core-link-option-widgets|refused|links.cmake|target_link_options(tv_core PRIVATE -lQt6Widgets)|tv_core links Qt6::Widgets: "
  "core-link-option-wl-widgets|refused|links.cmake|target_link_options(tv_core PRIVATE -Wl,--push-state,--no-as-needed,-lQt6Widgets,--pop-state)|tv_core links Qt6::Widgets: "
  "core-link-option-linker-widgets|refused|links.cmake|target_link_options(tv_core PUBLIC \"LINKER:--no-as-needed,-lQt6Widgets\")|tv_core links Qt6::Widgets: "
  "core-link-option-shell-path|refused|links.cmake|target_link_options(tv_core PRIVATE \"SHELL:-Xlinker /usr/lib/libQt6Widgets.so.6\")|tv_core links Qt6::Widgets: "
  "core-link-option-genex-widgets|refused|links.cmake|target_link_options(tv_core PRIVATE $<$<CONFIG:Debug>:-Wl,-lQt6Widgets>)|tv_core links Qt6::Widgets: "
  "platform-link-option-brings-widgets-to-core|refused|links.cmake|target_link_options(tv_platform_registry INTERFACE -lQt6Widgets)|tv_platform_registry links Qt6::Widgets, which tv_core may not reach"
  "graphs-link-option-shell|refused|links.cmake|target_link_options(tv_graphs PRIVATE -ltv_shell)|tv_graphs links tv_shell: "
  "core-link-option-from-later-folder|refused|tests/links.cmake|target_link_options(tv_core PRIVATE -Wl,-lQt6Widgets)|tv_core links Qt6::Widgets: "
)

set(src ${WORK}/src)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${src})

function(configure_fixture rc_out err_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${build} -DLAYERING=${LAYERING}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${rc_out} ${rc} PARENT_SCOPE)
  # The messages come wrapped and indented: read them as one line.
  string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
  set(${err_out} "${err}" PARENT_SCOPE)
endfunction()

set(failures 0)
configure_fixture(rc err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the clean fixture does not configure:\n${err}")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(GET fields 2 file)
  list(GET fields 3 text)
  set(pattern "")
  list(LENGTH fields count)
  if(count GREATER 4)
    list(GET fields 4 pattern)
  endif()
  file(WRITE ${src}/${file} "${text}\n")
  configure_fixture(rc err)
  file(REMOVE ${src}/${file})
  if(expected STREQUAL "ok" AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: refused, should configure:\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "refused" AND (rc EQUAL 0 OR NOT err MATCHES "Layering.cmake"))
    message(SEND_ERROR "${name}: not refused by the layering check (rc ${rc}):\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(pattern AND NOT err MATCHES "${pattern}")
    message(SEND_ERROR "${name}: refused, but the message does not match \"${pattern}\":\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(LENGTH cases total)
math(EXPR passed "${total} - ${failures}")
message("${passed} passed, ${failures} failed")
if(failures)
  message(FATAL_ERROR "layering cases failed")
endif()
