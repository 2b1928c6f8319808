# Run by CPack on the staged files of the Debian package, before it packs
# them. Debian puts games in /usr/games, and wants the licence as a
# machine-readable copyright file and a changelog beside the documentation.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# Without it CPack would quietly make a package that depends on nothing.
find_program(QUILL_SHLIBDEPS dpkg-shlibdeps)
if(NOT QUILL_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps works out the package's dependencies: install dpkg-dev")
endif()

set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(GLOB programs ${usr}/${CPACK_QUILL_BINDIR}/*)
file(MAKE_DIRECTORY ${usr}/games)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  file(RENAME ${program} ${usr}/games/${name})
  # CPack's strip keeps the compiler's notes; Debian's drops them too.
  execute_process(COMMAND ${CPACK_QUILL_STRIP} --remove-section=.comment --remove-section=.note
                          ${usr}/games/${name} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE_RECURSE ${usr}/${CPACK_QUILL_BINDIR})

set(doc ${usr}/${CPACK_QUILL_DOCDIR})
# The licence goes in once, as the copyright file.
file(REMOVE ${doc}/LICENSE)
file(READ ${CPACK_QUILL_LICENSE} licence)
# The licence's title and copyright line become the fields above its text.
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" licence "${licence}")
# In a copyright file the licence text is a field body: each line indented,
# blank lines written as " .".
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quill
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holder}
License: Expat
 ${licence}
")

file(COPY_FILE ${CPACK_QUILL_DEBIAN_DIR}/changelog ${doc}/changelog)
execute_process(COMMAND ${CPACK_QUILL_GZIP} -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)

if(CPACK_QUILL_STATIC_PIE)
  # Lintian takes a position-independent program that names no library for
  # a shared library that lost its dependencies. These programs are linked
  # statically on purpose: the same files run on any arm64 system.
  file(WRITE ${usr}/share/lintian/overrides/${CPACK_PACKAGE_NAME}
"# Static position-independent programs: they need no library at all.
${CPACK_PACKAGE_NAME}: shared-library-lacks-prerequisites [usr/games/*]
")
endif()
