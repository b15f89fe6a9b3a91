# These tests exercise the SDL2 backend itself; without it there is nothing to test.
if(NOT TARGET cw_desktop)
  set(cw_skip ON)
endif()
