#!/usr/bin/env bash
# Fetches Debian's libpng source package into third_party/libpng/ for the
# Windows build (cmake/libpng-mingw.cmake compiles it with mingw-w64, since
# Debian ships no mingw libpng). Safe to run again.
exec "$(dirname "${BASH_SOURCE[0]}")/fetch-debian-source.sh" libpng1.6 libpng
