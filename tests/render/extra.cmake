# The frame tests build their textures with the PNG fixtures of the texture tests.
target_sources(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/png_fixture.cpp)
target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/catalogue)
