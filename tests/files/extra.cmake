target_link_libraries(test_files PRIVATE cw_files ${CMAKE_DL_LIBS})
