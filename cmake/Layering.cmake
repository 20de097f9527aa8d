# The folders depend downwards only:
#   platform <- core <- graphs <- shell <- automation <- app (main, the object model's registration)
# platform/ knows nothing of the product, and the shell reaches the object model, add-ins and
# macros only through interfaces of its own. The headless model (core/ without core/view) links
# Qt Core only and includes no view and no header of a Qt module that needs a display. Checked
# when the build is configured: a link, an include directory or an #include that points upwards
# stops the configuration (tests/tools/layering holds a case for each way in).
#
# What is read, once every folder of the tree is read (a deferred call at the end of the top
# folder, so that a link or an option added to a lower target from a later folder counts too):
# every target made below a floor's folder, every target it links directly or through others,
# by link libraries or by link options (generator expressions read as every name they hold;
# a plain library name, an -l flag, a library path or one of these inside -Wl,..., LINKER: or
# SHELL: read as the target that stands for it, so Qt6Widgets, -lQt6Widgets,
# -Wl,--no-as-needed,-lQt6Widgets and .../libQt6Widgets.so all count as Qt6::Widgets), the
# include directories of all of these and the -I, -isystem, -iquote and -idirafter of their
# compile options, and every #include of the floor's sources, "..." or <...>, resolved both from
# the source root and from the including file's own folder.

# The modules that need a display; the headless core links none of them.
set(TV_GUI_MODULES Qt6::Gui Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets Qt6::Charts Qt6::PrintSupport
    Qt6::Multimedia Qt6::Qml Qt6::Test OpenGL::GL OpenGL::GLU OpenGL::OpenGL OpenGL::GLX)

# The target that a link item names: the item itself when it is a target, else the target that
# stands for a plain library name, an -l flag or a library path; other items stay as they are.
function(tv_link_name item out)
  if(item MATCHES "^Qt::(.+)$") # Qt's versionless names stand for the Qt6 targets
    set(item "Qt6::${CMAKE_MATCH_1}")
  endif()
  if(NOT TARGET "${item}")
    string(REGEX REPLACE "^-l:?" "" item "${item}")
    if(item MATCHES "/")
      get_filename_component(item "${item}" NAME)
    endif()
    if(item MATCHES "\\.(so|a)(\\.[0-9.]*)?$")
      string(REGEX REPLACE "\\.(so|a)(\\.[0-9.]*)?$" "" item "${item}")
      string(REGEX REPLACE "^lib" "" item "${item}")
    endif()
    if(item MATCHES "^Qt6?::(.+)$" OR item MATCHES "^Qt6([A-Za-z]+)$")
      set(item "Qt6::${CMAKE_MATCH_1}")
    elseif(item MATCHES "^(GL|GLU|GLX|OpenGL)$")
      set(item "OpenGL::${item}")
    endif()
  endif()
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

# The names a target's link property (libraries or options) holds, generator expressions opened
# up, and a flag that hands the linker several items (-Wl,a,b, LINKER:a,b, SHELL:a b) read as
# each of them.
function(tv_link_items target property out)
  get_target_property(items ${target} ${property})
  set(names "")
  if(items)
    foreach(item IN LISTS items)
      if(item MATCHES "^::@")
        continue() # marks a link made from another folder
      elseif(item MATCHES "[$<>]")
        string(REGEX MATCHALL "[^$<>:,; \t]+(::[^$<>:,; \t]+)*" parts "${item}")
      elseif(item MATCHES "^(-|SHELL:|LINKER:)")
        string(REGEX REPLACE "^(SHELL|LINKER):" "" item "${item}")
        string(REGEX MATCHALL "[^, \t]+" parts "${item}")
      else()
        set(parts "${item}")
      endif()
      foreach(part IN LISTS parts)
        tv_link_name("${part}" name)
        list(APPEND names "${name}")
      endforeach()
    endforeach()
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Everything `target` links, directly or through others, nearest first: `out` gets the names,
# `out`_VIA the name each was reached from (the same length).
function(tv_linked_targets target out)
  set(seen ${target})
  set(via "")
  set(next 0)
  list(LENGTH seen count)
  while(next LESS count)
    list(GET seen ${next} t)
    math(EXPR next "${next} + 1")
    if(NOT TARGET ${t})
      continue()
    endif()
    set(links "")
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND links ${aliased})
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      tv_link_items(${t} LINK_LIBRARIES direct)
      tv_link_items(${t} LINK_OPTIONS options)
      list(APPEND links ${direct} ${options})
    endif()
    tv_link_items(${t} INTERFACE_LINK_LIBRARIES usage)
    tv_link_items(${t} INTERFACE_LINK_LIBRARIES_DIRECT usage_direct)
    tv_link_items(${t} INTERFACE_LINK_OPTIONS usage_options)
    foreach(link IN LISTS links usage usage_direct usage_options)
      if(NOT link IN_LIST seen)
        list(APPEND seen "${link}")
        list(APPEND via "${t}")
      endif()
    endforeach()
    list(LENGTH seen count)
  endwhile()
  list(REMOVE_AT seen 0)
  set(${out} ${seen} PARENT_SCOPE)
  set(${out}_VIA ${via} PARENT_SCOPE)
endfunction()

# "a -> b -> c": how `target` reaches linked[index].
function(tv_link_path target linked via index out)
  list(GET linked ${index} name)
  set(path "${name}")
  list(GET via ${index} from)
  while(NOT from STREQUAL target)
    set(path "${from} -> ${path}")
    list(FIND linked "${from}" index)
    list(GET via ${index} from)
  endwhile()
  set(${out} "${target} -> ${path}" PARENT_SCOPE)
endfunction()

# Whether `path` is `folder` or lies below it.
function(tv_path_below path folder out)
  string(FIND "${path}/" "${folder}/" at)
  if(at EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The absolute include directories that `target` has (`prefix` empty) or hands on to what links
# it (`prefix` INTERFACE_): its include directories and the folders that its compile options
# name with -I, -isystem, -iquote or -idirafter (joined to the flag or the next item, also
# inside SHELL:). A relative folder of an option is read from the build folders the compiler
# may run in.
function(tv_include_dirs_of target prefix out)
  set(result "")
  get_target_property(dirs ${target} ${prefix}INCLUDE_DIRECTORIES)
  if(dirs)
    string(REGEX MATCHALL "[^$<>:,;]+" dirs "${dirs}")
    foreach(dir IN LISTS dirs)
      if(IS_ABSOLUTE "${dir}")
        list(APPEND result "${dir}")
      endif()
    endforeach()
  endif()
  get_target_property(options ${target} ${prefix}COMPILE_OPTIONS)
  if(options)
    string(REGEX MATCHALL "[^$<>:,; \t]+" words "${options}")
    get_target_property(target_build_dir ${target} BINARY_DIR)
    set(flag_before FALSE)
    foreach(word IN LISTS words)
      if(flag_before)
        set(dir "${word}")
        set(flag_before FALSE)
      elseif(word MATCHES "^(-I|-isystem|-iquote|-idirafter|--include-directory=?)(.*)$")
        if("${CMAKE_MATCH_2}" STREQUAL "")
          set(flag_before TRUE)
          continue()
        endif()
        set(dir "${CMAKE_MATCH_2}")
      else()
        continue()
      endif()
      if(IS_ABSOLUTE "${dir}")
        list(APPEND result "${dir}")
      else()
        list(APPEND result "${PROJECT_BINARY_DIR}/${dir}" "${target_build_dir}/${dir}")
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Fails when `target` links one of the targets in `forbidden_links`, or when it or anything it
# links gives it an include directory in one of `forbidden_folders` (source or build side). A
# refused link is named by the nearest forbidden target on the way and the target that links it
# (the link that was added), with the way from `target`.
function(tv_check_target target forbidden_links forbidden_folders)
  tv_linked_targets(${target} linked)
  set(index 0)
  foreach(name IN LISTS linked)
    if(name IN_LIST forbidden_links)
      list(GET linked_VIA ${index} holder)
      if(holder STREQUAL target)
        message(FATAL_ERROR "${target} links ${name}: dependencies must point downwards (cmake/Layering.cmake)")
      endif()
      tv_link_path(${target} "${linked}" "${linked_VIA}" ${index} path)
      message(FATAL_ERROR "${holder} links ${name}, which ${target} may not reach (${path}): dependencies "
                          "must point downwards (cmake/Layering.cmake)")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()

  if(NOT forbidden_folders)
    return()
  endif()
  set(roots "")
  foreach(folder IN LISTS forbidden_folders)
    list(APPEND roots ${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_BINARY_DIR}/${folder})
  endforeach()
  foreach(t ${target} ${linked})
    if(NOT TARGET ${t})
      continue()
    endif()
    tv_include_dirs_of(${t} INTERFACE_ dirs)
    if(t STREQUAL target)
      tv_include_dirs_of(${t} "" own)
      list(APPEND dirs ${own})
    endif()
    foreach(dir IN LISTS dirs)
      cmake_path(NORMAL_PATH dir OUTPUT_VARIABLE normal)
      foreach(root IN LISTS roots)
        tv_path_below("${normal}" "${root}" below)
        if(below)
          if(t STREQUAL target)
            set(from "")
          else()
            set(from " from ${t}")
          endif()
          string(JOIN ", " names ${forbidden_folders})
          message(FATAL_ERROR "${target} has the include directory ${dir}${from}: it may not reach the "
                              "headers of ${names} (cmake/Layering.cmake)")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Fails when one of `sources` includes a header under one of the folders named (each a path
# below the source root, such as core/view). An #include counts whether it names the header from
# the source root or from the including file's folder, with "..." or <...>.
function(tv_forbid_includes_in what sources)
  set(roots "")
  set(last_names "")
  foreach(folder ${ARGN})
    list(APPEND roots ${PROJECT_SOURCE_DIR}/${folder})
    get_filename_component(name ${folder} NAME)
    list(APPEND last_names ${name})
  endforeach()
  list(REMOVE_DUPLICATES last_names)
  string(JOIN "|" alternatives ${last_names})
  # Only lines that could reach such a folder are resolved: those naming one of the folders or
  # going up with "..".
  set(suspect "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?((${alternatives})|\\.\\.)/")
  foreach(source ${sources})
    file(STRINGS ${source} hits REGEX "${suspect}")
    if(NOT hits)
      continue()
    endif()
    get_filename_component(source_dir ${source} DIRECTORY)
    foreach(line IN LISTS hits)
      if(NOT line MATCHES "[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      foreach(base ${PROJECT_SOURCE_DIR} ${source_dir})
        cmake_path(APPEND base "${header}" OUTPUT_VARIABLE candidate)
        cmake_path(NORMAL_PATH candidate)
        foreach(root IN LISTS roots)
          tv_path_below("${candidate}" "${root}" below)
          if(below)
            string(JOIN ", " names ${ARGN})
            message(FATAL_ERROR "${source}: ${line}: ${what} may not include ${names} (cmake/Layering.cmake)")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The C and C++ sources of a folder, with its subfolders unless TOP_ONLY is given.
function(tv_sources_below folder out)
  set(patterns "")
  foreach(ext h hh hpp hxx inl ipp tcc c cc cpp cxx)
    list(APPEND patterns ${PROJECT_SOURCE_DIR}/${folder}/*.${ext})
  endforeach()
  if("TOP_ONLY" IN_LIST ARGN)
    file(GLOB sources ${patterns})
  else()
    file(GLOB_RECURSE sources ${patterns})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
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

# One floor: its sources include nothing of `FOLDERS`, and no target below it links one of
# `TARGETS` or takes an include directory in `FOLDERS`.
function(tv_check_floor folder)
  cmake_parse_arguments(F "" "" "FOLDERS;TARGETS" ${ARGN})
  tv_sources_below(${folder} sources)
  tv_forbid_includes_in("${folder}/" "${sources}" ${F_FOLDERS})
  tv_targets_below(${PROJECT_SOURCE_DIR}/${folder} targets)
  foreach(t ${targets})
    tv_check_target(${t} "${F_TARGETS}" "${F_FOLDERS}")
  endforeach()
endfunction()

# Fails when one of `sources` includes a header of one of the Qt modules in `modules` (Qt6::Gui
# stands for <QtGui/...>): the Qt Core include root would let such a header be found without
# the module being linked.
function(tv_forbid_qt_module_includes what sources modules)
  set(names "")
  foreach(module IN LISTS modules)
    if(module MATCHES "^Qt6::(.+)$")
      list(APPEND names "Qt${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(JOIN "|" alternatives ${names})
  string(JOIN ", " listed ${names})
  foreach(source ${sources})
    file(STRINGS ${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})[/>\"]")
    foreach(line IN LISTS hits)
      message(FATAL_ERROR "${source}: ${line}: ${what} may include no header of ${listed} (cmake/Layering.cmake)")
    endforeach()
  endforeach()
endfunction()

# Runs the check once every folder of the tree is read: at the end of the top folder.
function(tv_check_layering)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tv_check_layering_now)
endfunction()

function(tv_check_layering_now)
  tv_check_floor(platform FOLDERS resources core graphs shell automation app
                 TARGETS tv_typelib tv_typelib_bus tv_resources tv_core tv_core_view tv_graphs tv_shell
                         tv_automation tv_app)
  tv_check_floor(core FOLDERS graphs shell automation app
                 TARGETS tv_graphs tv_shell tv_automation tv_app)
  tv_check_floor(graphs FOLDERS shell automation app TARGETS tv_shell tv_automation tv_app)
  tv_check_floor(shell FOLDERS automation app TARGETS tv_automation tv_app)
  tv_check_floor(automation FOLDERS app TARGETS tv_app)

  # The headless model (core/ without core/view) includes no view and links Qt Core only.
  tv_sources_below(core model_sources TOP_ONLY)
  tv_forbid_includes_in("the headless core" "${model_sources}" core/view)
  tv_forbid_qt_module_includes("the headless core" "${model_sources}" "${TV_GUI_MODULES}")
  tv_check_target(tv_core "tv_core_view;tv_platform_gui;${TV_GUI_MODULES}" core/view)
endfunction()
