# Where an installation puts things, for `cmake --install` and the packages alike (the
# packages are made from the same install rules, so these are decided at configure time).
#
# - CMAKE_INSTALL_LIBDIR: on a multiarch system (Debian and its derivatives) the archives,
#   the CMake package and recio.pc go to lib/<triplet>, whatever the prefix: that is where
#   the Debian package must have them, and where the system's linker, pkg-config and
#   find_package look under /usr and /usr/local alike. GNUInstallDirs alone would choose
#   it only when the build is configured for the prefix /usr. A value given on the command
#   line wins (-DCMAKE_INSTALL_LIBDIR=lib).
# - CMAKE_INSTALL_DOCDIR: share/doc/recio-tools, the name of the package (GNUInstallDirs
#   alone would take the project's recio_tools).
# - RECIO_KIT_DIR: share/recio-tools, the kit's scripts, templates and sample data. They
#   are not documentation: a system may leave share/doc out, the kit must stay.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
      "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()
if(NOT CMAKE_INSTALL_DOCDIR OR CMAKE_INSTALL_DOCDIR STREQUAL "share/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR share/doc/recio-tools CACHE PATH
      "Documentation: README, NEWS and LICENSE (DATAROOTDIR/doc/recio-tools)" FORCE)
endif()
include(GNUInstallDirs)
set(RECIO_KIT_DIR ${CMAKE_INSTALL_DATADIR}/recio-tools)
