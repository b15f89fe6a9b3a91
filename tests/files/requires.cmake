# The POSIX side of platform/files; its Windows side runs under Wine.
if(WIN32 OR EMSCRIPTEN)
  set(cw_skip ON)
endif()
