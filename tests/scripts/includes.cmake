# Every room includes only what its row in docs/architecture.md allows: the
# core no OS or graphics header (it reaches the machine only through
# platform/platform.h), nothing under platform/ the core or a program.
add_test(NAME includes_keep_to_their_rooms
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/run/check_includes.cmake)
