# The tool's own pieces are tested in-process; whole runs go through the
# executable, exactly as a person runs it.
target_link_libraries(test_${name} PRIVATE cw_render_tool)
target_compile_definitions(test_${name} PRIVATE CW_RENDER_TOOL="$<TARGET_FILE:chromaweave-render>")
add_dependencies(test_${name} chromaweave-render)
