# cmake -DROOT=<source tree> -P check_includes.cmake
#
# Holds every room of the tree to what it may include (docs/architecture.md)
# and prints which rooms include which: the core reaches the machine only
# through the headers at the top of platform/; nothing under platform/
# includes the core or a program; the software device and the GL device
# include no backend and no window system; no backend includes another.
if(NOT ROOT OR NOT EXISTS ${ROOT}/core OR NOT EXISTS ${ROOT}/platform)
  message(FATAL_ERROR "ROOT must name the source tree (it has no core/ or platform/: '${ROOT}')")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(os_headers "windows\\.h|winuser\\.h|ddraw\\.h|d3d\\.h|dinput\\.h|mmsystem\\.h|dwmapi\\.h|SDL[^\"/>]*\\.h|GL/|GLES|emscripten|unistd\\.h|sys/|pthread\\.h|dlfcn\\.h|X11/")
set(window_systems "windows\\.h|winuser\\.h|ddraw\\.h|d3d\\.h|dinput\\.h|SDL[^\"/>]*\\.h|X11/|emscripten")
set(backends win32 desktop headless web)

# The room a quoted include names: core, platform, platform/<folder>,
# programs/<folder>, or its own first folder.
function(room_of header out)
  if(header MATCHES "^(core/)?(shell|config|art|render|input)/")
    set(room core)
  elseif(header MATCHES "^platform/([^/]+)/")
    set(room platform/${CMAKE_MATCH_1})
  elseif(header MATCHES "^platform/")
    set(room platform)
  elseif(header MATCHES "^(programs|tools|tests)/([^/]+)/")
    set(room ${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
  else()
    set(room "\"${header}\"")
  endif()
  set(${out} ${room} PARENT_SCOPE)
endfunction()

set(bad "")
set(edges "")
# check(<room> <files> <forbidden regex, tested on the whole #include line>)
# Quoted includes under platform/ must be named from the top of the tree.
function(check room files forbidden)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH name ${ROOT} ${f})
    foreach(line IN LISTS lines)
      if(line MATCHES "${forbidden}")
        list(APPEND bad "${name}: ${line}")
      endif()
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        room_of("${CMAKE_MATCH_1}" to)
        if(room MATCHES "^platform" AND NOT to MATCHES "^(core|platform|programs|tools|tests)")
          list(APPEND bad "${name}: ${line} (quoted includes are named from the top)")
        endif()
        if(NOT to STREQUAL room AND to MATCHES "^(core|platform|programs)")
          list(APPEND edges "${room} -> ${to}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(bad ${bad} PARENT_SCOPE)
  set(edges ${edges} PARENT_SCOPE)
endfunction()

# The core: no OS or graphics header, nothing below the top of platform/,
# no program.
file(GLOB_RECURSE files ${ROOT}/core/*)
check(core "${files}" "${os_headers}|\"platform/[^\"]*/|\"(programs|tools|tests)/")

# The top of platform/: each other and the standard library.
file(GLOB files ${ROOT}/platform/*.h)
check(platform "${files}" "${os_headers}|\"platform/[^\"]*/|\"(programs|tools|tests)/")

# Everything under platform/ never includes the core or a program.
set(no_core "\"(core/)?(shell|config|art|render|input)/|\"(programs|tools|tests)/")

file(GLOB_RECURSE files ${ROOT}/platform/soft/*)
check(platform/soft "${files}" "${no_core}|${window_systems}|GL/|GLES|\"platform/(win32|desktop|headless|web|gl)/")

file(GLOB_RECURSE files ${ROOT}/platform/gl/*)
check(platform/gl "${files}" "${no_core}|${window_systems}|\"platform/(win32|desktop|headless|web)/")

# Plain files: the system's file calls (POSIX or Win32), no window system,
# no graphics, nothing of a backend.
file(GLOB_RECURSE files ${ROOT}/platform/files/*)
check(platform/files "${files}" "${no_core}|SDL[^\"/>]*\\.h|X11/|emscripten|GL/|GLES|\"platform/(win32|desktop|headless|web|gl|soft)/")

# Any other folder under platform/ is shared by the backends (the files):
# no core, no backend, no device.
file(GLOB platform_dirs LIST_DIRECTORIES true ${ROOT}/platform/*)
foreach(dir IN LISTS platform_dirs)
  get_filename_component(name ${dir} NAME)
  if(IS_DIRECTORY ${dir} AND NOT name MATCHES "^(soft|gl|win32|desktop|headless|web)$")
    file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp)
    check(platform/${name} "${files}" "${no_core}|\"platform/(win32|desktop|headless|web|gl|soft)/")
  endif()
endforeach()

# `others` = the alternation of `names` without `name`.
function(others_than name names out)
  set(list ${names})
  list(REMOVE_ITEM list ${name})
  list(JOIN list "|" joined)
  set(${out} ${joined} PARENT_SCOPE)
endfunction()

foreach(backend IN ITEMS ${backends})
  file(GLOB_RECURSE files ${ROOT}/platform/${backend}/*.h ${ROOT}/platform/${backend}/*.cpp)
  others_than(${backend} "win32;desktop;headless;web" others)
  check(platform/${backend} "${files}" "${no_core}|\"platform/(${others})/")
endforeach()

# A program includes anything but another program.
file(GLOB program_dirs LIST_DIRECTORIES true ${ROOT}/programs/*)
set(programs "")
foreach(dir IN LISTS program_dirs)
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    list(APPEND programs ${name})
  endif()
endforeach()
foreach(name IN LISTS programs)
  file(GLOB_RECURSE files ${ROOT}/programs/${name}/*.h ${ROOT}/programs/${name}/*.cpp)
  others_than(${name} "${programs}" others)
  check(programs/${name} "${files}" "\"programs/(${others})/")
endforeach()

list(REMOVE_DUPLICATES edges)
list(SORT edges)
string(REPLACE ";" "\n  " graph "${edges}")
message(STATUS "which room includes which:\n  ${graph}")
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "includes outside their room's row (docs/architecture.md):\n${bad}")
endif()
message(STATUS "every room includes only what its row allows; nothing under platform/ includes the core")
