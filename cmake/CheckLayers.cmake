# Fails when a file of a source tree includes a header of a folder that comes later in the
# tree's layers.txt (or one of the same level), or when a folder holding sources is in none of
# the listed folders.
#   cmake -DSOURCE_DIR=<tree> -DSTAMP=<file> -P CheckLayers.cmake
# A listed folder may be a path ("common/rxcommon"); a file belongs to the deepest listed
# folder that holds it, its tests/ with it. An include is found as the compiler finds it:
# beside the including file, then from the tree's root ("core/text.h"), then a bare file name
# anywhere in the tree (the include folders of src/). Includes found nowhere in the tree are
# outside it and not checked.
#
# With -DINSIDE=<folder> (winsim/src) it checks instead that no file of the tree includes a
# header of that folder: code outside a library uses it through its public headers only. An
# include is the folder's when it names it ("winsim/src/...") or is found there by its path
# ("core/paths.h") and not beside the including file or from the tree's root.
if(DEFINED INSIDE)
  set(failures "")
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
  foreach(path IN LISTS files)
    get_filename_component(directory "${path}" DIRECTORY)
    file(STRINGS "${SOURCE_DIR}/${path}" includes REGEX "^#include [\"<]")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^#include [\"<]([^\">]+)[\">].*" "\\1" header "${include}")
      if(header MATCHES "^winsim/src/" OR (EXISTS "${INSIDE}/${header}"
                                           AND NOT EXISTS "${SOURCE_DIR}/${directory}/${header}"
                                           AND NOT EXISTS "${SOURCE_DIR}/${header}"))
        string(APPEND failures "  ${path}: ${include}\n")
      endif()
    endforeach()
  endforeach()
  if(failures)
    message(FATAL_ERROR "includes of the inside of ${INSIDE} (use its public headers):\n${failures}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

file(STRINGS "${SOURCE_DIR}/layers.txt" lines)
set(level 0)
set(listed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" folders "${line}")
  foreach(folder IN LISTS folders)
    set("level_${folder}" ${level})
    list(APPEND listed "${folder}")
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

# owner_of(<variable> <path relative to SOURCE_DIR>): the deepest listed folder holding it.
function(owner_of variable path)
  set(owner "")
  foreach(folder IN LISTS listed)
    string(LENGTH "${folder}" length)
    string(LENGTH "${owner}" owner_length)
    if(path MATCHES "^${folder}/" AND length GREATER owner_length)
      set(owner "${folder}")
    endif()
  endforeach()
  set(${variable} "${owner}" PARENT_SCOPE)
endfunction()

set(failures "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(path IN LISTS files)
  get_filename_component(name "${path}" NAME)
  list(APPEND "named_${name}" "${path}")
endforeach()

foreach(path IN LISTS files)
  owner_of(folder "${path}")
  if(folder STREQUAL "")
    get_filename_component(unlisted "${path}" DIRECTORY)
    if(NOT failures MATCHES "  ${unlisted}/ is not listed")
      string(APPEND failures "  ${unlisted}/ is not listed in layers.txt\n")
    endif()
    continue()
  endif()
  get_filename_component(directory "${path}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${path}" includes REGEX "^#include \"")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${include}")
    if(EXISTS "${SOURCE_DIR}/${directory}/${header}")
      file(RELATIVE_PATH found "${SOURCE_DIR}" "${SOURCE_DIR}/${directory}/${header}")
    elseif(EXISTS "${SOURCE_DIR}/${header}")
      set(found "${header}")
    elseif(NOT header MATCHES "/" AND DEFINED "named_${header}")
      list(GET "named_${header}" 0 found)
    else()
      continue()
    endif()
    owner_of(target "${found}")
    if(target STREQUAL folder)
      continue()
    endif()
    if(target STREQUAL "" OR NOT level_${target} LESS level_${folder})
      string(APPEND failures "  ${path}: ${include} (${target}/ is not below ${folder}/)\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "includes against the order of ${SOURCE_DIR}/layers.txt:\n${failures}")
endif()
file(TOUCH "${STAMP}")
