# Run by CPack on the staged tree of the Debian packages before they are packed
# (CPACK_PRE_BUILD_SCRIPTS): strips as Debian's packaging tools do. The programs keep only
# what they run with, the dynamic symbol table included (the failure trace names the
# routines from it); the static archives lose their debug sections. Both lose the
# .comment and .note sections, which say only which compiler made them.
# Variables: CPACK_TEMPORARY_INSTALL_DIRECTORY (the staged tree), CPACK_RECIO_STRIP.
if(NOT CPACK_RECIO_STRIP)
  message(FATAL_ERROR "no strip program: the Debian packages cannot be made")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS staged)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  if(f MATCHES "\\.a$")
    set(options --strip-debug --enable-deterministic-archives)
  else()
    # An ELF file is one of the programs.
    file(READ "${f}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      continue()
    endif()
    set(options --strip-all)
  endif()
  execute_process(COMMAND "${CPACK_RECIO_STRIP}" ${options} --remove-section=.comment
                          --remove-section=.note "${f}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CPACK_RECIO_STRIP} ${options} ${f} failed: ${rc} ${err}")
  endif()
endforeach()
