# Installation (`cmake --install`) and packages (`cpack`): a Debian package
# from a Linux build, a zip from the MinGW cross build.
include(GNUInstallDirs)

set(QUILL_PACKAGE_CONTACT "Quillwright <quill@quillwright.invalid>" CACHE STRING
  "Maintainer of the packages, as \"Name <address>\"")

if(WIN32)
  # What a Windows user unpacks and points a GUI at: the engine, its guide and
  # its licence side by side. The tools are for developers and stay out.
  install(TARGETS quill RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  install(TARGETS quill quill-perft quill-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # One page covers the engine and both tools; the tools' pages link to it.
  set(man_source ${PROJECT_SOURCE_DIR}/doc/quill.6)
  set(man_dir ${PROJECT_BINARY_DIR}/man)
  file(MAKE_DIRECTORY ${man_dir})
  find_program(QUILL_GZIP gzip)
  if(QUILL_GZIP)
    # -n keeps the time stamp out, so the same page packs to the same bytes.
    add_custom_command(OUTPUT ${man_dir}/quill.6.gz
      COMMAND ${QUILL_GZIP} -9nc ${man_source} > ${man_dir}/quill.6.gz
      DEPENDS ${man_source}
      COMMENT "Compressing the manual page"
      VERBATIM)
    set(man_page quill.6.gz)
  else()
    configure_file(${man_source} ${man_dir}/quill.6 COPYONLY)
    set(man_page quill.6)
  endif()
  add_custom_target(quill_man ALL DEPENDS ${man_dir}/${man_page})
  install(FILES ${man_dir}/${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  foreach(tool quill-perft quill-bench)
    string(REPLACE quill ${tool} link ${man_page})
    file(CREATE_LINK ${man_page} ${man_dir}/${link} SYMBOLIC)
    install(FILES ${man_dir}/${link} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  endforeach()

  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

  if(QUILL_STATIC_PIE)
    # What an Android user copies to the phone: the engine alone, with a
    # guide for the GUIs there and the licence. Only the android-zip package
    # preset asks for this component; a plain install leaves it out.
    configure_file(${PROJECT_SOURCE_DIR}/doc/android-README.txt ${PROJECT_BINARY_DIR}/android/README.txt @ONLY)
    install(TARGETS quill RUNTIME DESTINATION . COMPONENT android EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/android/README.txt DESTINATION . COMPONENT android EXCLUDE_FROM_ALL)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT android EXCLUDE_FROM_ALL)
  endif()
endif()

# Packages are named after the target's architecture, which for a cross
# build is not the build machine's (CPack would ask dpkg for that).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(QUILL_PACKAGE_ARCH arm64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUILL_PACKAGE_ARCH})
  set(CPACK_ARCHIVE_ANDROID_FILE_NAME quill-${PROJECT_VERSION}-android-${QUILL_PACKAGE_ARCH})
endif()

set(CPACK_PACKAGE_NAME quill)
set(CPACK_PACKAGE_VENDOR Quillwright)
set(CPACK_PACKAGE_CONTACT "${QUILL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for the Universal Chess Interface")
set(CPACK_PACKAGE_DESCRIPTION
"Quill is a small chess engine that speaks the Universal Chess Interface
(UCI) protocol. A chess GUI such as xboard (through polyglot), PyChess,
Scid, ChessX or GNOME Chess, or a tournament manager such as cutechess-cli,
starts it and plays against it or analyses with it.

It searches with iterative deepening, alpha-beta and a quiescence search,
and evaluates positions with tapered piece-square tables. The package also
holds quill-perft, which counts the legal move tree of a position, and
quill-bench, which times the search on fixed positions.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Installed directories get the usual mode, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Debian's own layout (games in /usr/games, copyright and changelog beside
  # the documentation) is applied to the staged files just before packing.
  set(QUILL_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
  set(CPACK_PRE_BUILD_SCRIPTS ${QUILL_DEBIAN_DIR}/layout.cmake)
  set(CPACK_QUILL_DEBIAN_DIR ${QUILL_DEBIAN_DIR})
  set(CPACK_QUILL_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_QUILL_GZIP ${QUILL_GZIP})
  set(CPACK_QUILL_STRIP ${CMAKE_STRIP})
  set(CPACK_QUILL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(CPACK_QUILL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_QUILL_STATIC_PIE ${QUILL_STATIC_PIE})
endif()

include(CPack)
