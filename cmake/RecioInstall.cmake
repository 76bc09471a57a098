# What an installation holds besides the programs and the library (whose rules are with
# their targets): the man pages, the kit and the documentation. Components, for the
# packages (cmake/RecioPackaging.cmake): `tools` the programs, their man pages and the
# kit; `dev` the library; `docs` README, NEWS and LICENSE as they are in the sources,
# which the Debian packages replace by the files Debian expects.

# The man pages, made from man/<page>.1.in: the version in the footer and, for the four
# tools, the options every one of them shares (man/options.roff.in) and the other three
# under SEE ALSO. Compressed with gzip -9n (no name, no time stamp: the same bytes on every
# build), as man reads them and a Debian package must hold them.
find_program(RECIO_GZIP gzip)
mark_as_advanced(RECIO_GZIP)
if(NOT RECIO_GZIP)
  message(STATUS "gzip not found: the man pages are installed uncompressed")
endif()
file(READ ${PROJECT_SOURCE_DIR}/man/options.roff.in man_options)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/man/options.roff.in)
foreach(page IN LISTS RECIO_TOOLS RECIO_GENERATOR_PROGRAMS)
  if(page IN_LIST RECIO_TOOLS)
    string(REPLACE "@TOOL@" "${page}" RECIO_MAN_OPTIONS "${man_options}")
    string(STRIP "${RECIO_MAN_OPTIONS}" RECIO_MAN_OPTIONS)
    set(others ${RECIO_TOOLS})
    list(REMOVE_ITEM others ${page})
    list(TRANSFORM others APPEND " (1)")
    list(TRANSFORM others PREPEND ".BR ")
    list(JOIN others ",\n" RECIO_MAN_SEE_ALSO)
  endif()
  set(out ${PROJECT_BINARY_DIR}/man/${page}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${out} @ONLY)
  if(RECIO_GZIP)
    execute_process(COMMAND ${RECIO_GZIP} -9nkf ${out} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${RECIO_GZIP} -9nkf ${out} failed: ${rc}")
    endif()
    set(out ${out}.gz)
  endif()
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endforeach()

# The kit, in share/recio-tools: the sample data with the scripts that run each tool on it
# (examples/), and the calibration kit (calibration/). Not the build rules, nor the
# generators' sources: the generators are installed as programs.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${RECIO_KIT_DIR}/examples
        COMPONENT tools USE_SOURCE_PERMISSIONS
        PATTERN CMakeLists.txt EXCLUDE
        PATTERN "*.cpp" EXCLUDE
        PATTERN "*.h" EXCLUDE
        PATTERN calibration EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/calibration/
        DESTINATION ${RECIO_KIT_DIR}/calibration COMPONENT tools USE_SOURCE_PERMISSIONS)

# The documentation of the kit, which every installation has; the news and the license as
# they are in the sources, which the Debian packages carry in Debian's form instead.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
