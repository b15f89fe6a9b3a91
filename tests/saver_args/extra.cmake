# The screen saver's command line and its dialog's size list are plain C++ in
# the Windows program, compiled here on their own: the rest of it needs Windows.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/programs/win32/saver_args.cpp
  ${PROJECT_SOURCE_DIR}/programs/win32/saver_sizes.cpp)
