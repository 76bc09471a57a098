# Packages of what `cmake --install` puts in place, made by CPack in a configured build
# tree (a release build: the programs are linked static-pie and need no shared library;
# linked otherwise, dpkg-shlibdeps finds the ones they need when it is there):
#
# - `cpack -G DEB`: two Debian packages, as Debian's users expect them.
#   recio-tools  the programs, the sample generators, their man pages, the kit in
#                /usr/share/recio-tools and README.md (components tools, deb-tools);
#   librecio-dev the headers, the archives, the CMake package and recio.pc in the
#                multiarch library directory (components dev, deb-dev);
#   python3-recio the Python module in /usr/lib/python3/dist-packages, when it is built
#                (components python, deb-python).
#   Each carries /usr/share/doc/<package>/copyright (machine-readable, made from LICENSE)
#   and changelog.Debian.gz (cmake/debian/changelog), and the lintian overrides it needs
#   with their reasons; recio-tools also the news as its upstream changelog.gz. The
#   programs are stripped and the archives lose their debug sections, as Debian strips
#   them (cmake/StripPackage.cmake).
# - `cpack -G TGZ`: a .tar.gz of the tree `cmake --install` makes (components tools, dev,
#   docs), to unpack anywhere.
set(RECIO_PACKAGE_MAINTAINER "the recio tools developers <maintainers@recio-tools.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
set(debian_sources ${PROJECT_SOURCE_DIR}/cmake/debian)

# The Debian revision comes from the newest entry of the packaging changelog, which must be
# of this version: a new version without its entry stops here rather than packing a
# changelog that says another version.
file(STRINGS ${debian_sources}/changelog changelog_head LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_sources}/changelog)
if(NOT changelog_head MATCHES "^recio-tools \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the first line is not an entry: '${changelog_head}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog: the newest entry is of version "
                      "${CMAKE_MATCH_1}, not of ${PROJECT_VERSION}; add one for ${PROJECT_VERSION}")
endif()
set(RECIO_DEBIAN_REVISION ${CMAKE_MATCH_2})

# copyright: the notice and the text of LICENSE in Debian's machine-readable form.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
set(RECIO_COPYRIGHT "")
set(RECIO_LICENSE_TEXT "")
set(in_text OFF)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\([cC]\\) (.+)$")
    set(RECIO_COPYRIGHT "${CMAKE_MATCH_1}")
    set(in_text ON)
  elseif(in_text)
    if(line STREQUAL "")
      if(NOT RECIO_LICENSE_TEXT STREQUAL "")
        string(APPEND RECIO_LICENSE_TEXT " .\n")
      endif()
    else()
      string(APPEND RECIO_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
if(RECIO_COPYRIGHT STREQUAL "" OR RECIO_LICENSE_TEXT STREQUAL "")
  message(FATAL_ERROR "LICENSE: no 'Copyright (c) ...' line followed by the license text")
endif()
string(REGEX REPLACE "\n$" "" RECIO_LICENSE_TEXT "${RECIO_LICENSE_TEXT}")
configure_file(${debian_sources}/copyright.in ${debian_dir}/copyright @ONLY)

# The two changelogs, compressed as Debian has them (gzip -9n: the same bytes on every
# build). Without gzip no Debian package can be made that passes its checks.
if(RECIO_GZIP)
  configure_file(${debian_sources}/changelog ${debian_dir}/changelog.Debian COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/NEWS.md ${debian_dir}/changelog COPYONLY)
  foreach(f changelog.Debian changelog)
    execute_process(COMMAND ${RECIO_GZIP} -9nkf ${debian_dir}/${f} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${RECIO_GZIP} -9nkf ${debian_dir}/${f} failed: ${rc}")
    endif()
  endforeach()
endif()

# The lintian overrides each package ships, every one with its reason. The Debian packages
# install under /usr (CPACK_PACKAGING_INSTALL_PREFIX), which the paths of the hints begin with.
set(first_entry
"# These packages are made by the project's own build for its users and are not uploaded to
# Debian's archive: there is no bug asking for the package (ITP) that a first changelog
# entry could close.
")
set(overrides_tools "${first_entry}recio-tools: initial-upload-closes-no-bugs\n")
set(overrides_dev "${first_entry}librecio-dev: initial-upload-closes-no-bugs\n")
set(overrides_python "${first_entry}python3-recio: initial-upload-closes-no-bugs\n")
string(APPEND overrides_tools
"# The kit's README describes the files beside it in /usr/share/recio-tools/calibration,
# which a user copies into a run directory, and must stay where a system that leaves
# /usr/share/doc out keeps the kit.
recio-tools: package-contains-documentation-outside-usr-share-doc [usr/${RECIO_KIT_DIR}/calibration/README.md]
")
if(RECIO_PROGRAMS_STATIC)
  string(APPEND overrides_tools
"# The programs are linked static-pie on purpose: they carry the C library and the C++
# run-time and start without the dynamic loader (nothing to map, no symbols to bind), so a
# short run in a calibration loop is mostly the tool's own work. A static-pie program is an
# ELF object of the shared type without a NEEDED entry, which lintian takes for a shared
# library that does not name the libraries it needs. It needs none.
")
  foreach(name IN LISTS RECIO_TOOLS RECIO_GENERATOR_PROGRAMS)
    string(APPEND overrides_tools
      "recio-tools: shared-library-lacks-prerequisites [usr/${CMAKE_INSTALL_BINDIR}/${name}]\n")
  endforeach()
endif()
file(CONFIGURE OUTPUT ${debian_dir}/recio-tools.overrides CONTENT "${overrides_tools}")
file(CONFIGURE OUTPUT ${debian_dir}/librecio-dev.overrides CONTENT "${overrides_dev}")
file(CONFIGURE OUTPUT ${debian_dir}/python3-recio.overrides CONTENT "${overrides_python}")

# What only the Debian packages hold: components outside a plain installation.
set(deb_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc)
install(FILES ${debian_dir}/copyright DESTINATION ${deb_doc}/recio-tools
        COMPONENT deb-tools EXCLUDE_FROM_ALL)
install(FILES ${debian_dir}/copyright DESTINATION ${deb_doc}/librecio-dev
        COMPONENT deb-dev EXCLUDE_FROM_ALL)
if(RECIO_GZIP)
  install(FILES ${debian_dir}/changelog.Debian.gz ${debian_dir}/changelog.gz
          DESTINATION ${deb_doc}/recio-tools COMPONENT deb-tools EXCLUDE_FROM_ALL)
  install(FILES ${debian_dir}/changelog.Debian.gz DESTINATION ${deb_doc}/librecio-dev
          COMPONENT deb-dev EXCLUDE_FROM_ALL)
endif()
set(lintian_overrides ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
install(FILES ${debian_dir}/recio-tools.overrides DESTINATION ${lintian_overrides}
        RENAME recio-tools COMPONENT deb-tools EXCLUDE_FROM_ALL)
install(FILES ${debian_dir}/librecio-dev.overrides DESTINATION ${lintian_overrides}
        RENAME librecio-dev COMPONENT deb-dev EXCLUDE_FROM_ALL)
# The Debian package of the Python module, when the module is built.
set(RECIO_DEB_COMPONENTS tools deb-tools dev deb-dev)
if(TARGET recio_python)
  list(APPEND RECIO_DEB_COMPONENTS python deb-python)
  install(FILES ${debian_dir}/copyright DESTINATION ${deb_doc}/python3-recio
          COMPONENT deb-python EXCLUDE_FROM_ALL)
  if(RECIO_GZIP)
    install(FILES ${debian_dir}/changelog.Debian.gz DESTINATION ${deb_doc}/python3-recio
            COMPONENT deb-python EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${debian_dir}/python3-recio.overrides DESTINATION ${lintian_overrides}
          RENAME python3-recio COMPONENT deb-python EXCLUDE_FROM_ALL)
endif()
list(JOIN RECIO_DEB_COMPONENTS " " RECIO_DEB_COMPONENTS)

set(CPACK_PACKAGE_NAME recio-tools)
set(CPACK_PACKAGE_VENDOR "the recio tools developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${RECIO_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_FILE_NAME
    "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
# The settings of one generator (cmake/CPackOptions.cmake.in): which components the Debian
# packages take, and their stripping.
set(CPACK_RECIO_STRIP "${CMAKE_STRIP}")
set(CPACK_RECIO_STRIP_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/StripPackage.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RECIO_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RECIO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE recio-tools)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME recio-tools)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "post-processing tools for groundwater-flow model files
Four console programs that post-process the data files of a
finite-difference groundwater-flow model of 104 rows, 209 columns and
one layer: ombrel (the mean face flows of two cell-by-cell flow
listings), pellarin (a conductivity array with three cells patched),
kestrovan (head differences from a binary head file) and quellbarn (a
real array without its header).
.
With sample data and its generators (recio-gen-bigtrn, recio-gen-hcond)
and a calibration kit for a parameter estimator: the template and
instruction files, the forward run that checks the parameters and
chains the tools and the model, and recipes for GNU parallel and Slurm.")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME librecio-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "record I/O library of the recio tools (static, C++20)
The library the recio tools rest on, for other programs of the field:
text records cut and written as the model's files have them, numbers
read in free format and laid out in fixed columns, binary head files
read as byte streams, and a failure that stops a program with its
message, stack trace and exit status.
.
Static archives and headers: <recio/recio.h> (the batch conventions,
target recio::recio) or <recio/console.h> (the console conventions,
target recio::recio_console), a CMake package (find_package(recio)) and
recio.pc for pkg-config.")
# The module's package needs the interpreter it was built for and numpy; the libraries
# it links come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PYMODULE_PACKAGE_NAME python3-recio)
set(CPACK_DEBIAN_PYMODULE_PACKAGE_SECTION python)
if(TARGET recio_python)
  get_target_property(CPACK_DEBIAN_PYMODULE_PACKAGE_DEPENDS recio_python RECIO_PACKAGE_DEPENDS)
endif()
set(CPACK_DEBIAN_PYMODULE_DESCRIPTION
    "record I/O library of the recio tools for Python and numpy
The recio tools' library as the Python module recio: numbers written in
the fixed-column format notation of groundwater-flow model files byte
for byte as the model's own files have them (format_records,
write_records), values read by the free-format rules of those files
(read_free), and binary head files read as numpy arrays with the
checks the tools make (read_heads). Errors are Python exceptions.")
find_program(RECIO_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(RECIO_DPKG_SHLIBDEPS)
if(RECIO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(NOT RECIO_PROGRAMS_STATIC)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libc6")
endif()
# A source archive holds the tracked sources, not build trees or the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/out/" "\\\\.swp$")
include(CPack)

cpack_add_component_group(programs)
cpack_add_component_group(library)
cpack_add_component(tools GROUP programs)
cpack_add_component(deb-tools GROUP programs)
cpack_add_component(dev GROUP library)
cpack_add_component(deb-dev GROUP library)
cpack_add_component(docs)
if(TARGET recio_python)
  cpack_add_component_group(pymodule)
  cpack_add_component(python GROUP pymodule)
  cpack_add_component(deb-python GROUP pymodule)
endif()
