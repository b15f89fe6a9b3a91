# libpng, zlib and libdeflate for the cross builds, compiled here from
# Debian's source packages with Debian's patches applied: the Windows build
# (mingw-w64) needs libpng and libdeflate, since Debian ships mingw zlib
# (libz-mingw-w64-dev) but no mingw libpng or libdeflate; the web build (emcc)
# needs all three, since nothing of Debian's is built for WebAssembly. tools/fetch-debian-sources.sh (run by
# tools/install-deps.sh) puts the packages into third_party/NAME/.
#
# Defines PNG::PNG and ZLIB::ZLIB like find_package would, so the rest of
# the build does not care where they came from, and cw_libdeflate when
# CW_LIBDEFLATE is on, as the native build does from Debian's package. Third-party code is built
# without our warning flags.
#
#   CW_ZLIB_FROM_SOURCE  ON: zlib from its source package too (the web build)

option(CW_ZLIB_FROM_SOURCE "Compile zlib from Debian's source package" OFF)
set(CW_DEBIAN_SOURCES_DIR ${PROJECT_SOURCE_DIR}/third_party CACHE PATH
  "Folder holding Debian's source packages (NAME/, each with orig and debian tarballs)")

# Extracts Debian's source package PACKAGE from CW_DEBIAN_SOURCES_DIR/FOLDER
# once per build folder (again when the tarballs change), applies Debian's
# patch series and sets OUT to the extracted source tree.
function(cw_debian_source folder package out)
  set(dir ${CW_DEBIAN_SOURCES_DIR}/${folder})
  file(GLOB orig ${dir}/${package}_*.orig.tar.*)
  file(GLOB debian ${dir}/${package}_*.debian.tar.*)
  if(NOT orig OR NOT debian)
    message(FATAL_ERROR "${package} source package not found in ${dir}: "
      "run tools/fetch-debian-sources.sh (or tools/install-deps.sh)")
  endif()
  # Several fetched revisions: the newest names sort last.
  list(SORT orig)
  list(SORT debian)
  list(GET orig -1 orig)
  list(GET debian -1 debian)

  set(work ${CMAKE_BINARY_DIR}/third_party/${folder})
  set(stamp ${work}/extracted.stamp)
  set(id "${orig};${debian}")
  set(done "")
  if(EXISTS ${stamp})
    file(READ ${stamp} done)
  endif()
  if(NOT done STREQUAL id)
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work}/tree)
    file(ARCHIVE_EXTRACT INPUT ${orig} DESTINATION ${work}/tree)
    file(ARCHIVE_EXTRACT INPUT ${debian} DESTINATION ${work})
    file(GLOB src LIST_DIRECTORIES true ${work}/tree/*)
    list(LENGTH src count)
    if(NOT count EQUAL 1 OR NOT IS_DIRECTORY "${src}")
      message(FATAL_ERROR "unexpected layout in ${orig}")
    endif()
    # Debian's patch series: its security fixes matter even for our trusted
    # images, and a commented-out line is a patch Debian does not apply.
    find_program(CW_PATCH patch REQUIRED)
    set(series "")
    if(EXISTS ${work}/debian/patches/series)
      file(STRINGS ${work}/debian/patches/series series)
    endif()
    foreach(entry IN LISTS series)
      string(STRIP "${entry}" entry)
      if(entry STREQUAL "" OR entry MATCHES "^#")
        continue()
      endif()
      execute_process(
        COMMAND ${CW_PATCH} -p1 -s -N --no-backup-if-mismatch
          -i ${work}/debian/patches/${entry}
        WORKING_DIRECTORY ${src}
        RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Debian patch ${entry} does not apply to ${package}:\n${log}")
      endif()
    endforeach()
    file(WRITE ${stamp} "${id}")
  endif()
  file(GLOB src LIST_DIRECTORIES true ${work}/tree/*)
  message(STATUS "${package} from ${src}")
  set(${out} ${src} PARENT_SCOPE)
endfunction()

# A static library TARGET named OUTPUT from the C files NAMES (without .c) of
# the source tree SRC, whose headers its users see.
function(cw_static_c_library target output src)
  list(TRANSFORM ARGN PREPEND ${src}/)
  list(TRANSFORM ARGN APPEND .c)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} SYSTEM PUBLIC ${src})
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES C_STANDARD 99 OUTPUT_NAME ${output})
endfunction()

# --- zlib ----------------------------------------------------------------------
if(CW_ZLIB_FROM_SOURCE)
  cw_debian_source(zlib zlib cw_zlib_src)
  cw_static_c_library(cw_zlib z ${cw_zlib_src} adler32 compress crc32 deflate gzclose gzlib
    gzread gzwrite infback inffast inflate inftrees trees uncompr zutil)
  # unistd.h is there on every target this builds for.
  target_compile_definitions(cw_zlib PRIVATE HAVE_UNISTD_H)
  add_library(ZLIB::ZLIB ALIAS cw_zlib)
else()
  # The static library of libz-mingw-w64-dev.
  find_library(CW_MINGW_ZLIB NAMES libz.a REQUIRED)
  find_path(CW_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
  add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
  set_target_properties(ZLIB::ZLIB PROPERTIES
    IMPORTED_LOCATION ${CW_MINGW_ZLIB}
    INTERFACE_INCLUDE_DIRECTORIES ${CW_MINGW_ZLIB_INCLUDE})
endif()

# --- libpng, with the prebuilt pnglibconf.h -------------------------------------
cw_debian_source(libpng libpng1.6 cw_png_src)
if(NOT EXISTS ${cw_png_src}/pnglibconf.h)
  file(COPY_FILE ${cw_png_src}/scripts/pnglibconf.h.prebuilt ${cw_png_src}/pnglibconf.h)
endif()
cw_static_c_library(cw_libpng png16 ${cw_png_src} png pngerror pngget pngmem pngpread pngread
  pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil)
target_link_libraries(cw_libpng PUBLIC ZLIB::ZLIB)
add_library(PNG::PNG ALIAS cw_libpng)

# --- libdeflate: its decompressor and CRC-32, all the program uses -------------
if(CW_LIBDEFLATE)
  cw_debian_source(libdeflate libdeflate cw_deflate_src)
  cw_static_c_library(cw_libdeflate deflate ${cw_deflate_src} lib/deflate_decompress lib/crc32
    lib/utils lib/x86/cpu_features)
endif()
