# add_cxx_runtime(<target> <folder>): the host's C++ run-time (libstdc++) built again from its
# static archive as the shared library libstdc++.so.6 in <folder>, for the programs of the
# machine to load instead of the host's. It is the same code under the same name, exporting
# every symbol the host's library exports at its default version, so that every library of a
# process (the layer, the stand-ins, any host library a program links) binds to this one copy.
# (The host's older versions of a few symbols, kept for programs built against older releases,
# are not in the archive.) What differs
# is how it loads: its references to its own functions, vtables and type information are bound
# inside it (some 1,700 lookups through the whole process at every start of the host's), and it
# takes the three functions it needs from the maths library with it instead of loading that
# library. Its data objects and the replaceable operator new and delete stay open to the
# program's own definitions, as in the host's library: a program's copy of std::cout or of a
# facet's id, and a program's allocator, are the ones the library uses too.
function(add_cxx_runtime target folder)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
                  OUTPUT_VARIABLE shared OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
                  OUTPUT_VARIABLE archive OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${shared}" OR NOT IS_ABSOLUTE "${archive}" OR NOT CMAKE_READELF)
    message(STATUS "C++ run-time: the host's (no static archive or readelf to build one)")
    return()
  endif()
  file(REAL_PATH "${shared}" shared)
  execute_process(COMMAND ${CMAKE_READELF} --dyn-syms -W ${shared}
                  OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/cxx_runtime_symbols.txt RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf could not read ${shared}")
  endif()
  # The symbols it defines at their default version ("name@@VERSION"); those of older versions
  # ("name@VERSION") are for programs built against older releases and are not in the archive.
  file(STRINGS ${CMAKE_CURRENT_BINARY_DIR}/cxx_runtime_symbols.txt lines REGEX "@@")
  set(versions "")
  set(open "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES " (FUNC|OBJECT|TLS|NOTYPE|IFUNC) +[A-Z_]+ +DEFAULT +[0-9]+ ([^ @]+)@@([^ ]+)")
      continue()
    endif()
    set(type ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(version ${CMAKE_MATCH_3})
    if(NOT DEFINED symbols_${version})
      list(APPEND versions ${version})
    endif()
    string(APPEND symbols_${version} "    \"${name}\";\n")
    if((type STREQUAL "OBJECT" AND NOT name MATCHES "^_ZT[VIST]") OR name MATCHES "^_Z(nw|na|dl|da)")
      string(APPEND open "  \"${name}\";\n")
    endif()
  endforeach()
  if(NOT versions)
    message(FATAL_ERROR "no versioned symbols read from ${shared}")
  endif()
  set(script "")
  list(SORT versions)
  foreach(version IN LISTS versions)
    string(APPEND script "${version} {\n  global:\n${symbols_${version}}};\n")
  endforeach()
  # Everything else of the archive stays inside.
  string(REGEX REPLACE "};\n$" "  local: *;\n};\n" script "${script}")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/cxx_runtime.map)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/cxx_runtime.list)
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}")
  file(CONFIGURE OUTPUT ${list} CONTENT "{\n${open}};\n")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cxx_runtime.c CONTENT "/* libstdc++, from its archive */\n")

  add_library(${target} SHARED ${CMAKE_CURRENT_BINARY_DIR}/cxx_runtime.c)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${folder} OUTPUT_NAME stdc++
                        SUFFIX .so.6 NO_SONAME ON LINK_DEPENDS "${map};${list};${archive}")
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>"
                        -Wl,--push-state,-Bstatic,-lm,--pop-state)
  target_link_options(${target} PRIVATE "LINKER:-soname,libstdc++.so.6" "LINKER:--version-script=${map}"
                      "LINKER:-Bsymbolic" "LINKER:--dynamic-list=${list}" "LINKER:-z,noseparate-code")
  if(WINSIM_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()
