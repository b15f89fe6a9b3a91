# The settings torture: chromaweave-render of the sanitizer build with each of
# the 21 settings keys set, alone, to each of twelve hostile values
# (tests/reliability/torture.cmake), one CTest test per key so that they run
# side by side. The two aspect keys are tried again in full screen, where they
# shape the letterbox, and so are the mode's width and height together, the
# only way to ask for a huge mode (in shorter runs: a 256 by 256 frame costs
# the sanitizer build a hundred times what the 16-pixel window does).
if(CW_SANITIZE AND NOT WIN32)
  set(CW_TORTURE_KEYS
    Cursorspeed SwapButtons JoyCursor Key1 Key2 KeyLeft KeyRight KeyUp KeyDown
    WindowCursorScaling Fullscreenwidth Fullscreenheight FullscreenAspect InternalAspect
    Windowwidth Windowed Vsync RefreshRate FrameSkip StoreUserDataLocally SavePrefsOnExit)
  set(CW_TORTURE_DIR ${CMAKE_BINARY_DIR}/reliability/torture)

  function(cw_torture_test name key base steps)
    add_test(NAME reliability.torture.${name}
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:chromaweave-render> -DKEY=${key}
              "-DBASE=${base}" -DSTEPS=${steps} -DWORK=${CW_TORTURE_DIR}/${name}
              -P ${PROJECT_SOURCE_DIR}/tests/reliability/torture.cmake)
    set_tests_properties(reliability.torture.${name} PROPERTIES
      LABELS "reliability;torture" TIMEOUT 1800)
  endfunction()

  foreach(key IN LISTS CW_TORTURE_KEYS)
    cw_torture_test(${key} ${key} "" 2000)
  endforeach()
  foreach(key FullscreenAspect InternalAspect)
    cw_torture_test(${key}.fullscreen ${key} "Windowed = 0" 2000)
  endforeach()
  cw_torture_test(FullscreenSize.fullscreen Fullscreenwidth
    "Fullscreenheight = @VALUE@|Windowed = 0" 300)
endif()
