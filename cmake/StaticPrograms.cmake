# How the programs are linked: static-pie by default, so that they start without the
# dynamic loader. Gives recio_link_program(<target>), used for the four tools, their test
# builds and the sample generators.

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
# run-time and libgcc define out of the table. The programs' own code exports none (one
# at namespace scope there would have to be added to the script's local list).
if(RECIO_PROGRAMS_STATIC)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  # The address of a variable taken in code: a compiler that does not make
  # position-independent code by default fails here rather than in the programs' link.
  check_cxx_source_compiles("int value = 1;
    int* where() { return &value; }
    int main() { return *where() - 1; }" RECIO_HAVE_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT RECIO_HAVE_STATIC_PIE)
    message(FATAL_ERROR
      "The programs are linked static-pie, which needs the static C library with its "
      "static-pie start file (rcrt1.o; Debian: libc6-dev) and a compiler that makes "
      "position-independent code by default. Configure with -DRECIO_STATIC_PROGRAMS=OFF "
      "to link them against the shared C library instead.")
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
  set(recio_static_exports ${PROJECT_BINARY_DIR}/static_exports.map)
  file(CONFIGURE OUTPUT ${recio_static_exports} CONTENT
"# What the dynamic symbol table of the static-pie programs holds: every symbol but the
# thread-local variables of the run-time libraries.
{
  global: *;
@local_names@
};
" @ONLY)
endif()

# The link of one program: static-pie with the export list above, warnings of the link
# (a call of the C library that a static program cannot make, such as one through NSS
# or iconv) taken as errors with RECIO_WERROR; or else the C++ run-time linked in and the
# shared C library.
function(recio_link_program target)
  # Frame names in the failure trace come from the dynamic symbol table.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  if(RECIO_PROGRAMS_STATIC)
    target_link_options(${target} PRIVATE -static-pie
                        LINKER:--version-script=${recio_static_exports})
    if(RECIO_WERROR)
      target_link_options(${target} PRIVATE LINKER:--fatal-warnings)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${recio_static_exports})
  elseif(NOT RECIO_SANITIZE AND NOT RECIO_BUILD_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
