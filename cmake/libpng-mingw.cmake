# libpng and zlib for the Windows build. Debian ships mingw-w64 zlib
# (libz-mingw-w64-dev) but no mingw libpng, so a static libpng is compiled
# here from Debian's source package, with Debian's patches applied and the
# prebuilt pnglibconf.h. tools/fetch-libpng-source.sh (run by
# tools/install-deps.sh) puts the package into third_party/libpng/;
# cmake/debian-source.cmake extracts and patches it.
#
# Defines PNG::PNG and ZLIB::ZLIB like find_package would, so the rest of
# the build does not care where they came from. Third-party code is built
# without our warning flags.

# --- zlib: the static library of libz-mingw-w64-dev --------------------------
find_library(CW_MINGW_ZLIB NAMES libz.a REQUIRED)
find_path(CW_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION ${CW_MINGW_ZLIB}
  INTERFACE_INCLUDE_DIRECTORIES ${CW_MINGW_ZLIB_INCLUDE})

# --- libpng source, with Debian's patches ------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/debian-source.cmake)
cw_debian_source(libpng1.6 libpng cw_png_src)
# The prebuilt configuration, as Debian's build would make it.
if(NOT EXISTS ${cw_png_src}/pnglibconf.h)
  file(COPY_FILE ${cw_png_src}/scripts/pnglibconf.h.prebuilt ${cw_png_src}/pnglibconf.h)
endif()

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
