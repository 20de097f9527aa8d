# The folders depend downwards only:
#   platform <- core <- graphs <- shell <- automation <- app (main, the object model's registration)
# platform/ knows nothing of the product, and the shell reaches the object model, add-ins and
# macros only through interfaces of its own. The headless model (core/ without core/view) links
# Qt Core only and includes no view. Checked when the build is configured: a link or an include
# that points upwards stops the configuration (tests/tools/layering holds a case for each floor).

# Every target that `target` links, directly or through others (generator expressions read
# as the target they name).
function(tv_linked_targets target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${t} LINK_LIBRARIES)
      if(libs)
        list(APPEND queue ${libs})
      endif()
    endif()
    get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
    if(ilibs)
      list(APPEND queue ${ilibs})
    endif()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(tv_forbid_links target)
  tv_linked_targets(${target} linked)
  foreach(forbidden ${ARGN})
    if(forbidden IN_LIST linked)
      message(FATAL_ERROR "${target} links ${forbidden}: dependencies must point downwards (cmake/Layering.cmake)")
    endif()
  endforeach()
endfunction()

# Fails when one of `sources` includes a header under one of the folders named (each may be a
# path such as core/view).
function(tv_forbid_includes_in what sources)
  string(JOIN "|" alternatives ${ARGN})
  foreach(source ${sources})
    file(STRINGS ${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]+\"(${alternatives})/")
    if(hits)
      list(GET hits 0 first)
      message(FATAL_ERROR "${source}: ${first}: ${what} may not include ${ARGN} (cmake/Layering.cmake)")
    endif()
  endforeach()
endfunction()

# Fails when a source file under `folder` includes a header of one of the folders named.
function(tv_forbid_includes folder)
  file(GLOB_RECURSE sources ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  tv_forbid_includes_in("${folder}/" "${sources}" ${ARGN})
endfunction()

# All targets made in a folder and its subfolders.
function(tv_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tv_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The modules that need a display; the headless core links none of them.
set(TV_GUI_MODULES Qt6::Gui Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets Qt6::Charts Qt6::PrintSupport
    Qt6::Multimedia Qt6::Qml Qt6::Test OpenGL::GL OpenGL::GLU)

# Every target below `folder` links none of the targets named.
function(tv_forbid_links_below folder)
  tv_targets_below(${PROJECT_SOURCE_DIR}/${folder} targets)
  foreach(t ${targets})
    tv_forbid_links(${t} ${ARGN})
  endforeach()
endfunction()

function(tv_check_layering)
  # Includes, floor by floor.
  tv_forbid_includes(platform resources core graphs shell automation app)
  tv_forbid_includes(core graphs shell automation app)
  tv_forbid_includes(graphs shell automation app)
  tv_forbid_includes(shell automation app)
  tv_forbid_includes(automation app)
  # The headless model (core/ without core/view) includes no view.
  file(GLOB model_sources ${PROJECT_SOURCE_DIR}/core/*.h ${PROJECT_SOURCE_DIR}/core/*.cpp)
  tv_forbid_includes_in("the headless core" "${model_sources}" core/view)

  # Links, floor by floor.
  tv_forbid_links_below(platform tv_typelib tv_typelib_bus tv_resources tv_core tv_core_view tv_graphs
                        tv_shell tv_automation tv_app)
  tv_forbid_links_below(core tv_graphs tv_shell tv_automation tv_app)
  tv_forbid_links_below(graphs tv_shell tv_automation tv_app)
  tv_forbid_links_below(shell tv_automation tv_app)
  tv_forbid_links_below(automation tv_app)
  # The headless model links Qt Core only.
  tv_forbid_links(tv_core tv_core_view tv_platform_gui ${TV_GUI_MODULES})
endfunction()
