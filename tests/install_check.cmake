# Installs the build into a scratch prefix and runs each installed program's --version;
# checks that the documentation and the examples are installed as they are in the sources.
# Variables: BUILD_DIR, SOURCE_DIR, PREFIX, DOCDIR (relative to PREFIX), TOOLS
# (comma-separated program names).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
string(REPLACE "," ";" TOOLS "${TOOLS}")
foreach(tool ${TOOLS})
  if(NOT EXISTS ${PREFIX}/bin/${tool})
    message(FATAL_ERROR "${tool} not installed in ${PREFIX}/bin")
  endif()
  if(NOT EXISTS ${PREFIX}/share/man/man1/${tool}.1)
    message(FATAL_ERROR "man page of ${tool} not installed")
  endif()
  execute_process(COMMAND ${PREFIX}/bin/${tool} --version RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${tool} \\(recio tools\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")
    message(FATAL_ERROR "${tool} --version gave status ${rc} and '${out}'")
  endif()
  find_program(MAN man)
  if(MAN)
    execute_process(COMMAND ${MAN} -l --warnings ${PREFIX}/share/man/man1/${tool}.1
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE warnings)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "man page of ${tool}: status ${rc}, warnings '${warnings}'")
    endif()
  endif()
endforeach()

# README, NEWS and LICENSE, and every file of examples/ but its build rules, byte for byte;
# nothing else (no build output) among the installed examples.
set(doc ${PREFIX}/${DOCDIR})
foreach(f README.md NEWS.md LICENSE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${f} ${doc}/${f}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${f} is not installed as ${doc}/${f}")
  endif()
endforeach()
file(GLOB_RECURSE sample_files RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*)
file(GLOB_RECURSE installed_samples RELATIVE ${doc}/examples ${doc}/examples/*)
list(FILTER sample_files EXCLUDE REGEX "(^|/)CMakeLists\\.txt$")
list(SORT sample_files)
list(SORT installed_samples)
if(NOT sample_files STREQUAL installed_samples)
  message(FATAL_ERROR "examples installed: '${installed_samples}'; in the sources: '${sample_files}'")
endif()
foreach(f IN LISTS sample_files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/examples/${f}
                          ${doc}/examples/${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "examples/${f} differs from its installed copy")
  endif()
  # The scripts stay runnable.
  if(f MATCHES "\\.sh$")
    execute_process(COMMAND test -x ${doc}/examples/${f} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "examples/${f} is installed without its execute permission")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
