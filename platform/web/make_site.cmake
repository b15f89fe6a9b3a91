# Makes a web site folder from a linked program (cmake -P, after each link):
#   -D PROGRAM=<folder>/<name>.js (with <name>.wasm beside it)
#   -D SITE=<folder> -D SOURCE=<platform/web> -D ICONS=<assets/icons>
#   -D VERSION=<the project's version> -D SIMD=<1 when built for WebAssembly SIMD>
#   -D THREADS_SITE=<the site of a build with threads, to put beside this one>
# The program's files are named by their content (<name>-<id>.js and
# .wasm, <id> from the hash of both), so that a page can only ever load the
# .js and .wasm of one build, even from a site updated halfway or a cache
# that kept a part; index.html, the service worker, the manifest, the
# icons and the site's settings.ini keep their names.
get_filename_component(folder "${PROGRAM}" DIRECTORY)
get_filename_component(name "${PROGRAM}" NAME_WE)
set(wasm "${folder}/${name}.wasm")
file(SHA256 "${PROGRAM}" js_hash)
file(SHA256 "${wasm}" wasm_hash)
string(SHA256 id "${js_hash}${wasm_hash}")
string(SUBSTRING "${id}" 0 12 id)
file(SHA256 "${SOURCE}/boot.js" boot_hash)
string(SUBSTRING "${boot_hash}" 0 12 boot_hash)

file(MAKE_DIRECTORY "${SITE}")
# The files of earlier builds go: the site holds one build.
file(GLOB old "${SITE}/${name}-*.js" "${SITE}/${name}-*.wasm" "${SITE}/boot-*.js"
  "${SITE}/${name}.js" "${SITE}/${name}.wasm")
if(old)
  file(REMOVE ${old})
endif()

set(CW_WEB_SCRIPT "${name}-${id}.js")
set(CW_WEB_WASM "${name}-${id}.wasm")
set(CW_WEB_BOOT "boot-${boot_hash}.js")
set(CW_WEB_BUILD "${VERSION}-${id}")
if(SIMD)
  set(CW_WEB_SIMD 1)
else()
  set(CW_WEB_SIMD 0)
endif()
file(READ "${PROGRAM}" script)
string(REPLACE "\"${name}.wasm\"" "\"${CW_WEB_WASM}\"" named "${script}")
if(named STREQUAL script)
  message(FATAL_ERROR "make_site: ${PROGRAM} does not name ${name}.wasm")
endif()
# A build with threads has its workers' script beside it, named the same way.
set(worker "${folder}/${name}.worker.js")
set(CW_WEB_WORKER "")
if(EXISTS "${worker}")
  set(CW_WEB_WORKER "${name}-${id}.worker.js")
  string(REPLACE "\"${name}.worker.js\"" "\"${CW_WEB_WORKER}\"" named "${named}")
  file(COPY_FILE "${worker}" "${SITE}/${CW_WEB_WORKER}")
endif()
file(WRITE "${SITE}/${CW_WEB_SCRIPT}" "${named}")
file(COPY_FILE "${wasm}" "${SITE}/${CW_WEB_WASM}")
file(COPY_FILE "${SOURCE}/boot.js" "${SITE}/${CW_WEB_BOOT}")

set(icons chromaweave.png chromaweave-128.png chromaweave-64.png chromaweave-32.png)
foreach(icon IN LISTS icons)
  file(COPY_FILE "${ICONS}/${icon}" "${SITE}/${icon}")
endforeach()
file(COPY_FILE "${SOURCE}/settings.ini" "${SITE}/settings.ini")
file(COPY_FILE "${SOURCE}/chromaweave.webmanifest" "${SITE}/chromaweave.webmanifest")
file(COPY_FILE "${SOURCE}/chromaweave.css" "${SITE}/chromaweave.css")

# A build with threads (the web-threads preset's site, THREADS_SITE) goes
# beside this one: the page loads it where it is cross-origin isolated.
set(CW_WEB_SCRIPT_THREADS "")
set(threaded "")
if(THREADS_SITE AND NOT THREADS_SITE STREQUAL SITE AND EXISTS "${THREADS_SITE}/index.html")
  file(GLOB threaded RELATIVE "${THREADS_SITE}" "${THREADS_SITE}/${name}-*.js"
    "${THREADS_SITE}/${name}-*.wasm")
  foreach(file IN LISTS threaded)
    file(COPY_FILE "${THREADS_SITE}/${file}" "${SITE}/${file}")
    if(file MATCHES "^${name}-[0-9a-f]+\\.js$")
      set(CW_WEB_SCRIPT_THREADS "${file}")
    endif()
  endforeach()
endif()

# What the service worker keeps for the site to work offline: the page's
# files, and the program the page runs (of one thread, or with threads).
function(js_list out)
  set(list ${ARGN})
  list(TRANSFORM list PREPEND "'")
  list(TRANSFORM list APPEND "'")
  list(JOIN list ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
js_list(CW_WEB_FILES "./" "index.html" "${CW_WEB_BOOT}" "chromaweave.webmanifest" "chromaweave.css"
  "settings.ini" ${icons})
js_list(CW_WEB_PROGRAM_FILES "${CW_WEB_SCRIPT}" "${CW_WEB_WASM}" ${CW_WEB_WORKER})
js_list(CW_WEB_THREADS_FILES ${threaded})
configure_file("${SOURCE}/index.html.in" "${SITE}/index.html" @ONLY)
configure_file("${SOURCE}/service_worker.js.in" "${SITE}/service-worker.js" @ONLY)
