# The core must compile without any OS or graphics header: it reaches the
# machine only through platform/platform.h.
add_test(NAME core_includes_no_os_header
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/run/check_core_headers.cmake)
