# Installation (`cmake --install`).
include(GNUInstallDirs)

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
endif()
