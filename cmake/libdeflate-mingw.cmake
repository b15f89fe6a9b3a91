# libdeflate for the Windows build. Debian ships no mingw libdeflate, so its
# decompressor and CRC-32 (all the program uses) are compiled here as a
# static library from Debian's source package, with Debian's patches applied.
# tools/fetch-debian-source.sh (run by tools/install-deps.sh) puts the package
# into third_party/libdeflate/; cmake/debian-source.cmake extracts and
# patches it.
#
# Defines cw_libdeflate, as the native build does from Debian's package.
# Third-party code is built without our warning flags.
include(${CMAKE_CURRENT_LIST_DIR}/debian-source.cmake)
cw_debian_source(libdeflate libdeflate cw_deflate_src)

add_library(cw_libdeflate STATIC
  ${cw_deflate_src}/lib/deflate_decompress.c
  ${cw_deflate_src}/lib/crc32.c
  ${cw_deflate_src}/lib/utils.c
  ${cw_deflate_src}/lib/x86/cpu_features.c)
target_include_directories(cw_libdeflate SYSTEM PUBLIC ${cw_deflate_src})
target_compile_options(cw_libdeflate PRIVATE -w -O2)
set_target_properties(cw_libdeflate PROPERTIES C_STANDARD 99 OUTPUT_NAME deflate)
