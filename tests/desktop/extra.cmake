# The desktop platform's parts that need no display: the scan-code table,
# files and the environment.
if(TARGET cw_desktop)
  target_link_libraries(test_${name} PRIVATE cw_desktop)
endif()
