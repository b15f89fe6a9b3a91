# The tool's own pieces are tested in-process; whole runs go through the
# executable, exactly as a person runs it.
target_link_libraries(test_${name} PRIVATE cw_render_tool)
target_compile_definitions(test_${name} PRIVATE CW_RENDER_TOOL="$<TARGET_FILE:chromaweave-render>")
add_dependencies(test_${name} chromaweave-render)
# The manual's and docs/video.md's examples, run as pasted at a small scale
# (they make MP4 and WebM files, so only where the tool can).
get_target_property(cw_render_defines cw_render_tool INTERFACE_COMPILE_DEFINITIONS)
if(cw_render_defines MATCHES "CW_HAVE_FFMPEG")
  add_test(NAME render_tool.examples
    COMMAND bash ${dir}/examples.sh $<TARGET_FILE:chromaweave-render> ${PROJECT_SOURCE_DIR})
  set_tests_properties(render_tool.examples PROPERTIES TIMEOUT 600)
endif()
# chromaweave-render.exe of the Windows build under Wine (its standard
# output binary, a file replaced whole), with the Wine tests and their prefix.
if(CW_WINDOWS_BUILD_DIR)
  add_test(NAME wine_render COMMAND bash ${dir}/wine-render.sh
    ${CW_WINDOWS_BUILD_DIR}/tools/render/chromaweave-render.exe)
  set_tests_properties(wine_render PROPERTIES FIXTURES_REQUIRED cw_wine_prefix
    ENVIRONMENT CW_WINE_TEMPLATE=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix SKIP_RETURN_CODE 77
    LABELS wine TIMEOUT 300 RESOURCE_LOCK cw_wine)
endif()
