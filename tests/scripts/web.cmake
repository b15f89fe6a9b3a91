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
foreach(scenario IN LISTS cw_web_scenarios)
  add_test(NAME web.${scenario}
    COMMAND ${CW_NODE} ${PROJECT_SOURCE_DIR}/tests/web/web_test.mjs ${scenario})
  set_tests_properties(web.${scenario} PROPERTIES
    LABELS web TIMEOUT 900 PROCESSORS 2
    ENVIRONMENT "CW_WEB_BUILD_DIR=${CW_WEB_BUILD_DIR};CW_FIDELITY=$<TARGET_FILE:cw-wine-fidelity>;CW_WEB_OUT=${CMAKE_CURRENT_BINARY_DIR}/web-artifacts/${scenario}")
endforeach()

# The kernels the page draws with, byte for byte against the portable ones,
# in Node (the web build makes tests/kernels_test.js; tests/web/kernels/).
# The old emscripten's loader would fetch() the .wasm in a Node that has fetch.
add_test(NAME web_kernels
  COMMAND ${CW_NODE} --no-experimental-fetch ${CW_WEB_BUILD_DIR}/tests/kernels_test.js)
set_tests_properties(web_kernels PROPERTIES LABELS web TIMEOUT 300)
