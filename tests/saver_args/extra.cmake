# The screen saver's command line is read by plain C++ in the win32 backend,
# compiled here on its own: the rest of the backend needs Windows.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/saver_args.cpp)
