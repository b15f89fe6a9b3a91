# cmake --install into a folder of its own puts the program where a desktop
# and xscreensaver look for it: the hack's link to the installed program, its
# configuration entry, the manual page.
if(NOT TARGET chromaweave)
  return()
endif()
add_test(NAME install_layout
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install-test
    -DHACK_DIR=${CW_XSCREENSAVER_HACK_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/run/check_install.cmake)
