# The win32 device's keyed filtering is plain C++ over the software device,
# compiled here on its own: the rest of the backend needs Windows.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/keyed_filter.cpp)
