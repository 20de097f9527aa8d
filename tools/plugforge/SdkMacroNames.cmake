# cmake -DIN=<the compiler's -dM output> -DOUT=<header> -P SdkMacroNames.cmake
#
# Writes the object-like macros of IN (a name not followed by '(') that a user
# may otherwise take for an identifier (no leading '_', no "__"), sorted, as
# the lines of a C string array. A macro that stands for its own name
# ("#define stdin stdin") leaves the name as it is and is not listed.
file(STRINGS "${IN}" defines REGEX "^#define [A-Za-z][A-Za-z0-9_]*( |$)")
set(names "")
foreach(line IN LISTS defines)
  string(REGEX MATCH "^#define ([A-Za-z][A-Za-z0-9_]*) ?(.*)$" _ "${line}")
  set(name "${CMAKE_MATCH_1}")
  set(body "${CMAKE_MATCH_2}")
  if(NOT name MATCHES "__" AND NOT body STREQUAL name)
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "// Made by SdkMacroNames.cmake at build time; do not edit.\n")
foreach(name IN LISTS names)
  string(APPEND text "\"${name}\",\n")
endforeach()
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
