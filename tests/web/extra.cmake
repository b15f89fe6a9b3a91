# The query string's reading is plain C++: it is tested here, natively.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/web/query_settings.cpp)
