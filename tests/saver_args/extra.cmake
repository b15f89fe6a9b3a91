# The screen saver's command line is read by plain C++ in the Windows program,
# compiled here on its own: the rest of it needs Windows.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/programs/win32/saver_args.cpp)
