# recio_link_program(<target>): links a program the way the programs of the recio tools are
# linked. Part of the installed CMake package (find_package(recio)) and of the project.
#
# A short run is mostly process start. Linked static-pie, a program carries the C library
# and the C++ run-time and starts without the dynamic loader: nothing to map, no symbols
# to bind, only its own relative relocations. --export-dynamic (ENABLE_EXPORTS) still
# gives it a dynamic symbol table in memory, where the failure trace finds the names of
# the routines (it survives `strip`).
#
# Exported thread-local variables would leave relocations against symbols that the
# start-up code of a static-pie program cannot apply (it relocates before the thread
# pointer is set up, and fails there). Such variables are no routines the trace could
# name, so a version script keeps every thread-local variable that the C library, the C++
# run-time and libgcc define out of the table. A program's own code must export none (one
# at namespace scope would have to be added to the script's local list).
#
# Variables read at each call:
#   RECIO_LINK_SHARED_C_LIBRARY  link against the shared C library instead, with the C++
#                                run-time linked in (a sanitizer build needs that)
#   RECIO_LINK_FATAL_WARNINGS    take warnings of the link as errors (a call of the C
#                                library that a static program cannot make, such as one
#                                through NSS or iconv)

include_guard(GLOBAL)

# The version script of the static-pie link, made once for the build tree: every symbol
# but the thread-local variables of the run-time libraries. Fails the configuration when
# the toolchain cannot link static-pie.
function(_recio_static_exports result)
  get_property(map GLOBAL PROPERTY _recio_static_exports_map)
  if(map)
    set(${result} ${map} PARENT_SCOPE)
    return()
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  # The address of a variable taken in code: a compiler that does not make
  # position-independent code by default fails here rather than in the program's link.
  check_cxx_source_compiles("int value = 1;
    int* where() { return &value; }
    int main() { return *where() - 1; }" RECIO_HAVE_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT RECIO_HAVE_STATIC_PIE)
    message(FATAL_ERROR
      "recio_link_program links static-pie, which needs the static C library with its "
      "static-pie start file (rcrt1.o; Debian: libc6-dev) and a compiler that makes "
      "position-independent code by default. Set RECIO_LINK_SHARED_C_LIBRARY to link "
      "against the shared C library instead.")
  endif()

  set(thread_locals "")
  foreach(archive libc.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_READELF} -sW ${path}
                    OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${CMAKE_READELF} -sW ${path} failed: ${rc}")
    endif()
    # Symbol lines: number, value, size, type, binding, visibility, section, name. A
    # defined one has a section number.
    string(REGEX MATCHALL "[0-9a-f]+ +[0-9]+ TLS +(GLOBAL|WEAK) +[A-Z]+ +[0-9]+ [^\n]+"
           found "${symbols}")
    foreach(line IN LISTS found)
      string(REGEX REPLACE ".* " "" name "${line}")
      list(APPEND thread_locals "${name}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES thread_locals)
  list(SORT thread_locals)
  set(local_names "")
  if(thread_locals)
    set(local_names "  local:")
    foreach(name IN LISTS thread_locals)
      string(APPEND local_names "\n    ${name};")
    endforeach()
  endif()
  set(map ${CMAKE_BINARY_DIR}/recio_static_exports.map)
  file(CONFIGURE OUTPUT ${map} CONTENT
"# What the dynamic symbol table of a static-pie program holds: every symbol but the
# thread-local variables of the run-time libraries.
{
  global: *;
@local_names@
};
" @ONLY)
  set_property(GLOBAL PROPERTY _recio_static_exports_map ${map})
  set(${result} ${map} PARENT_SCOPE)
endfunction()

function(recio_link_program target)
  # Frame names in the failure trace come from the dynamic symbol table.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  if(RECIO_LINK_SHARED_C_LIBRARY)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    return()
  endif()
  _recio_static_exports(map)
  target_link_options(${target} PRIVATE -static-pie LINKER:--version-script=${map})
  if(RECIO_LINK_FATAL_WARNINGS)
    target_link_options(${target} PRIVATE LINKER:--fatal-warnings)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
