# The web page in Debian's chromium, headless, driven by puppeteer-core
# (tests/web/web_test.mjs) on a copy of the web build served by Python's
# http.server on 127.0.0.1: the shipped page loads and draws, the test page's
# frames against the software device's (cw-wine-fidelity, with the browser's
# screen as the desktop), the window and full-screen toggles, and hostile
# settings in the query string, the WebGL context lost, localStorage full or
# disabled, the tab hidden and shown. The page comes from the web build named by
# CW_WEB_BUILD_DIR, which the linux preset sets to the web preset's folder.
# Build it first:
#   cmake --preset web && cmake --build --preset web
# tools/install-deps.sh installs chromium, node and the pinned puppeteer-core
# (tests/web/package-lock.json) without any browser download.
# CW_WEB_LONG adds web.torture (each key of the settings torture alone at
# each value) and web.random (1,000 random query strings): several minutes.
set(CW_WEB_BUILD_DIR "" CACHE PATH "Build folder of the web page the browser tests run (the web preset's)")
option(CW_WEB_LONG "Add the long web tests: the settings torture key by key, 1,000 random query strings" OFF)
if(NOT CW_WEB_BUILD_DIR)
  message(STATUS "Web tests not added: CW_WEB_BUILD_DIR names no web build")
  return()
endif()
find_program(CW_NODE node)
if(NOT CW_NODE)
  message(STATUS "Web tests not added: no node")
  return()
endif()

set(cw_web_scenarios load frames display settings faults)
if(CW_WEB_LONG)
  list(APPEND cw_web_scenarios torture random)
endif()
# The page as a visitor meets it (tests/web/page_test.mjs): the window the
# page's, device pixels at every ratio, the browser's keys, the full screen,
# the device chosen, a word for every failure, installable and offline.
set(cw_page_scenarios window ratios keys fullscreen device loading offline threads)
foreach(scenario IN LISTS cw_page_scenarios cw_web_scenarios)
  if(scenario IN_LIST cw_page_scenarios)
    set(script page_test.mjs)
  else()
    set(script web_test.mjs)
  endif()
  add_test(NAME web.${scenario}
    COMMAND ${CW_NODE} ${PROJECT_SOURCE_DIR}/tests/web/${script} ${scenario})
  set_tests_properties(web.${scenario} PROPERTIES
    LABELS web TIMEOUT 900 PROCESSORS 2
    ENVIRONMENT "CW_WEB_BUILD_DIR=${CW_WEB_BUILD_DIR};CW_FIDELITY=$<TARGET_FILE:cw-wine-fidelity>;CW_WEB_OUT=${CMAKE_CURRENT_BINARY_DIR}/web-artifacts/${scenario}")
endforeach()

# The software device's kernels as the page has them, WebAssembly SIMD,
# against the portable kernels in Node (tests/soft/kernels_test.cpp built by
# the web preset). Node's own fetch would take the .wasm's path for a URL.
add_test(NAME web.kernels
  COMMAND ${CW_NODE} --no-experimental-fetch ${CW_WEB_BUILD_DIR}/tests/hosts/cw-kernels-test.js)
set_tests_properties(web.kernels PROPERTIES LABELS web TIMEOUT 300
  FAIL_REGULAR_EXPRESSION "SKIPPED \\] Sets/SimdKernels.GiveTheBaselineBytes/sse2")

# Three minutes of the shipped page left running, held to staying flat: the
# JS heap, the WebAssembly memory, the live WebGL objects, the renderer's
# memory, descriptors and threads (tests/web/soak.mjs; an hour by hand).
add_test(NAME web.soak COMMAND ${CW_NODE} ${PROJECT_SOURCE_DIR}/tests/web/soak.mjs)
set_tests_properties(web.soak PROPERTIES LABELS "web;reliability" TIMEOUT 600 PROCESSORS 2
  ENVIRONMENT "CW_WEB_BUILD_DIR=${CW_WEB_BUILD_DIR}")
