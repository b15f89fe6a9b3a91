# libpng and zlib for the Windows build. Debian ships mingw-w64 zlib
# (libz-mingw-w64-dev) but no mingw libpng, so a static libpng is compiled
# here from Debian's source package, with Debian's patches applied and the
# prebuilt pnglibconf.h. tools/fetch-libpng-source.sh (run by
# tools/install-deps.sh) puts the package into third_party/libpng/.
#
# Defines PNG::PNG and ZLIB::ZLIB like find_package would, so the rest of
# the build does not care where they came from. Third-party code is built
# without our warning flags.

set(CW_LIBPNG_DIR ${PROJECT_SOURCE_DIR}/third_party/libpng CACHE PATH
  "Folder holding Debian's libpng1.6 source package (orig and debian tarballs)")

# --- zlib: the static library of libz-mingw-w64-dev --------------------------
find_library(CW_MINGW_ZLIB NAMES libz.a REQUIRED)
find_path(CW_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION ${CW_MINGW_ZLIB}
  INTERFACE_INCLUDE_DIRECTORIES ${CW_MINGW_ZLIB_INCLUDE})

# --- libpng source: extract once per build folder, then patch ----------------
file(GLOB cw_png_orig ${CW_LIBPNG_DIR}/libpng1.6_*.orig.tar.*)
file(GLOB cw_png_debian ${CW_LIBPNG_DIR}/libpng1.6_*.debian.tar.*)
if(NOT cw_png_orig OR NOT cw_png_debian)
  message(FATAL_ERROR "libpng source package not found in ${CW_LIBPNG_DIR}: "
    "run tools/fetch-libpng-source.sh (or tools/install-deps.sh)")
endif()
# Several fetched revisions: the newest names sort last.
list(SORT cw_png_orig)
list(SORT cw_png_debian)
list(GET cw_png_orig -1 cw_png_orig)
list(GET cw_png_debian -1 cw_png_debian)

set(cw_png_work ${CMAKE_BINARY_DIR}/third_party/libpng)
set(cw_png_stamp ${cw_png_work}/extracted.stamp)
set(cw_png_id "${cw_png_orig};${cw_png_debian}")
set(cw_png_done "")
if(EXISTS ${cw_png_stamp})
  file(READ ${cw_png_stamp} cw_png_done)
endif()
if(NOT cw_png_done STREQUAL cw_png_id)
  file(REMOVE_RECURSE ${cw_png_work})
  file(MAKE_DIRECTORY ${cw_png_work})
  file(ARCHIVE_EXTRACT INPUT ${cw_png_orig} DESTINATION ${cw_png_work})
  file(ARCHIVE_EXTRACT INPUT ${cw_png_debian} DESTINATION ${cw_png_work})
  file(GLOB cw_png_src LIST_DIRECTORIES true ${cw_png_work}/libpng-*)
  if(NOT IS_DIRECTORY "${cw_png_src}")
    message(FATAL_ERROR "unexpected layout in ${cw_png_orig}")
  endif()
  # Debian's patch series: its security fixes matter even for our trusted
  # images, and a commented-out line is a patch Debian does not apply.
  find_program(CW_PATCH patch REQUIRED)
  file(STRINGS ${cw_png_work}/debian/patches/series cw_png_series)
  foreach(entry IN LISTS cw_png_series)
    string(STRIP "${entry}" entry)
    if(entry STREQUAL "" OR entry MATCHES "^#")
      continue()
    endif()
    execute_process(
      COMMAND ${CW_PATCH} -p1 -s -N --no-backup-if-mismatch
        -i ${cw_png_work}/debian/patches/${entry}
      WORKING_DIRECTORY ${cw_png_src}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Debian patch ${entry} does not apply to libpng:\n${out}")
    endif()
  endforeach()
  file(COPY_FILE ${cw_png_src}/scripts/pnglibconf.h.prebuilt ${cw_png_src}/pnglibconf.h)
  file(WRITE ${cw_png_stamp} "${cw_png_id}")
endif()
file(GLOB cw_png_src LIST_DIRECTORIES true ${cw_png_work}/libpng-*)
message(STATUS "libpng for Windows from ${cw_png_src}")

# --- the static library --------------------------------------------------------
set(cw_png_sources)
foreach(name png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
    pngtrans pngwio pngwrite pngwtran pngwutil)
  list(APPEND cw_png_sources ${cw_png_src}/${name}.c)
endforeach()
add_library(cw_libpng STATIC ${cw_png_sources})
target_include_directories(cw_libpng SYSTEM PUBLIC ${cw_png_src})
target_compile_options(cw_libpng PRIVATE -w)
target_link_libraries(cw_libpng PUBLIC ZLIB::ZLIB)
set_target_properties(cw_libpng PROPERTIES C_STANDARD 99 OUTPUT_NAME png16)
add_library(PNG::PNG ALIAS cw_libpng)
