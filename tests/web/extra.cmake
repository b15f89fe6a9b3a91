# The query string's reading and the page's window are plain C++: they are
# tested here, natively.
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/web/query_settings.cpp
  ${PROJECT_SOURCE_DIR}/platform/web/page_fit.cpp)
