# cw_embed_files(<output.S> <symbol> <file> [<symbol> <file> ...])
#
# Writes an assembler file that embeds each file's bytes, read-only, with the
# assembler's .incbin, so that nothing is read from disk at run time and the
# bytes never pass through CMake. For each pair it defines, with C linkage:
#   <symbol>        the first byte   (extern "C" const unsigned char <symbol>[])
#   <symbol>_end    one past the last (not in WebAssembly, where every data
#                   symbol has a size of its own)
#   <symbol>_size   the byte count   (extern "C" const std::size_t <symbol>_size)
# Add <output.S> to a target's sources in the same directory; the object is
# rebuilt when an embedded file changes.
include_guard(GLOBAL)

function(cw_embed_files output)
  list(LENGTH ARGN count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "cw_embed_files(${output}): give pairs of a symbol and a file")
  endif()

  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(size_directive .long)
  else()
    set(size_directive .quad)
  endif()
  if(EMSCRIPTEN)
    set(asm "")
  elseif(WIN32)
    set(asm ".section .rdata,\"dr\"\n")
  else()
    set(asm ".section .rodata\n")
  endif()

  set(files "")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args symbol file)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "cw_embed_files: missing ${file}")
    endif()
    list(APPEND files ${file})
    if(EMSCRIPTEN)
      # WebAssembly objects: a section of its own for each symbol, and sizes.
      file(SIZE ${file} bytes)
      string(APPEND asm ".section .rodata.${symbol},\"\",@\n.globl ${symbol}\n.p2align 4\n"
        "${symbol}:\n.incbin \"${file}\"\n.size ${symbol}, ${bytes}\n"
        ".section .rodata.${symbol}_size,\"\",@\n.globl ${symbol}_size\n.p2align 2\n"
        "${symbol}_size:\n.int32 ${bytes}\n.size ${symbol}_size, 4\n")
      continue()
    endif()
    string(APPEND asm ".balign 16\n.globl ${symbol}\n${symbol}:\n.incbin \"${file}\"\n"
      ".globl ${symbol}_end\n${symbol}_end:\n"
      ".balign ${CMAKE_SIZEOF_VOID_P}\n.globl ${symbol}_size\n${symbol}_size:\n"
      "${size_directive} ${symbol}_end - ${symbol}\n")
  endwhile()
  # Without the note the linker would take the object as asking for an
  # executable stack.
  if(NOT WIN32 AND NOT EMSCRIPTEN)
    string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")
  endif()

  # Written only when its text changes, so a new configure rebuilds nothing.
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL asm)
    file(WRITE ${output} "${asm}")
  endif()
  set_source_files_properties(${output} PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()
