cmake_minimum_required(VERSION 3.25)
# Configures a copy of the fixture for each case: "ok" cases must configure, the others must stop
# with the layering check's message.
#   name | expected | file written into the copy | its text
set(cases
  "clean|ok||"
  "view-links-widgets|ok|links.cmake|target_link_libraries(tv_core_view INTERFACE Qt6::Widgets)"
  "platform-includes-core|refused|platform/a.cpp|#include \"core/RayStep.h\""
  "core-includes-shell|refused|core/a.cpp|#include \"shell/MainFrame.h\""
  "view-includes-graphs|refused|core/view/a.cpp|#include \"graphs/GraphCtrl.h\""
  "model-includes-view|refused|core/a.cpp|#include \"core/view/TarvelinView.h\""
  "graphs-includes-automation|refused|graphs/a.cpp|  #  include \"automation/AddinManager.h\""
  "shell-includes-app|refused|shell/a.h|#include \"app/Main.h\""
  "core-links-widgets|refused|links.cmake|target_link_libraries(tv_core INTERFACE Qt6::Widgets)"
  "core-links-gui-through-platform|refused|links.cmake|target_link_libraries(tv_core INTERFACE tv_platform_gui)"
  "graphs-links-shell|refused|links.cmake|target_link_libraries(tv_graphs_extra INTERFACE tv_shell)"
  "core-links-automation|refused|links.cmake|target_link_libraries(tv_core_extra INTERFACE tv_automation)"
)
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(GET fields 2 file)
  list(GET fields 3 text)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(COPY ${FIXTURE}/ DESTINATION ${dir}/src)
  if(file)
    file(WRITE ${dir}/src/${file} "${text}\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir}/src -B ${dir}/build -DLAYERING=${LAYERING}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "ok" AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: refused, should configure:\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "refused" AND (rc EQUAL 0 OR NOT err MATCHES "Layering.cmake"))
    message(SEND_ERROR "${name}: not refused by the layering check (rc ${rc}):\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(LENGTH cases total)
math(EXPR passed "${total} - ${failures}")
message("${passed} passed, ${failures} failed")
if(failures)
  message(FATAL_ERROR "layering cases failed")
endif()
