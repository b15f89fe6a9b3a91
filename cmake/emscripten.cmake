# The web build: Debian's emscripten, its tools run through the wrappers in
# cmake/emscripten/ so that they find Debian's node modules and python3.
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/emscripten/emcc CACHE FILEPATH "emcc")
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/emscripten/em++ CACHE FILEPATH "em++")
set(CMAKE_AR ${CMAKE_CURRENT_LIST_DIR}/emscripten/emar CACHE FILEPATH "emar")
set(CMAKE_RANLIB ${CMAKE_CURRENT_LIST_DIR}/emscripten/emranlib CACHE FILEPATH "emranlib")
set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# The assembler files that embed the art go through emcc as well.
set(CMAKE_ASM_COMPILER ${CMAKE_CURRENT_LIST_DIR}/emscripten/emcc CACHE FILEPATH "emcc")
# The program ends by unwinding to its entry point (ProcessExit): C++
# exceptions are caught everywhere in the page, not only thrown.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions")
