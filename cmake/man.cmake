# cw_install_man_page(PAGE): installs docs/PAGE (chromaweave.6,
# chromaweave-render.1) compressed, as man-db and Debian's policy have
# manual pages, into the section its name ends with.
find_program(CW_GZIP gzip REQUIRED)
function(cw_install_man_page page)
  set(source ${PROJECT_SOURCE_DIR}/docs/${page})
  set(gz ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CW_GZIP} -9n -c ${source} > ${gz}
    DEPENDS ${source} VERBATIM)
  string(MAKE_C_IDENTIFIER ${page} name)
  add_custom_target(cw_man_${name} ALL DEPENDS ${gz})
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
