# The tool's own parser is tested in-process; whole runs go through the
# executable, exactly as a person runs it.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/render/render_options.cpp)
target_compile_definitions(test_${name} PRIVATE CW_RENDER_TOOL="$<TARGET_FILE:chromaweave-render>")
add_dependencies(test_${name} chromaweave-render)
