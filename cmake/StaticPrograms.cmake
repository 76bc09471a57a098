# How the programs are linked: static-pie by default, so that they start without the
# dynamic loader. Gives recio_link_program(<target>), used for the four tools, their test
# builds and the sample generators; the same function a program of its own gets from the
# installed CMake package (recio/cmake/recioProgram.cmake says how it links).
include(${PROJECT_SOURCE_DIR}/recio/cmake/recioProgram.cmake)

# A sanitizer build (or the fuzz targets' run-time) needs the shared libraries and the
# dynamic loader: the programs link the shared C library there, with the C++ run-time
# linked in, as they do with RECIO_STATIC_PROGRAMS off.
if(NOT RECIO_PROGRAMS_STATIC)
  set(RECIO_LINK_SHARED_C_LIBRARY ON)
  if(RECIO_SANITIZE OR RECIO_BUILD_FUZZ)
    # The sanitizers bring their own run-time: nothing is linked in beside it.
    function(recio_link_program target)
      set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    endfunction()
  endif()
endif()
if(RECIO_WERROR)
  set(RECIO_LINK_FATAL_WARNINGS ON)
endif()
