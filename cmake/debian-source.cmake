# Debian source packages for the cross builds: a package's orig and debian
# tarballs, fetched into third_party/ by tools/fetch-debian-source.sh (run by
# tools/install-deps.sh), extracted once per build folder with Debian's patch
# series applied: its fixes matter even for our trusted images, and a
# commented-out line is a patch Debian does not apply.
#
#   cw_debian_source(<package> <folder> <out-var>)
# sets <out-var> to the patched source tree, under the build folder.
include_guard(GLOBAL)

function(cw_debian_source package folder out_var)
  set(dir ${PROJECT_SOURCE_DIR}/third_party/${folder})
  file(GLOB orig ${dir}/${package}_*.orig.tar.*)
  file(GLOB debian ${dir}/${package}_*.debian.tar.*)
  if(NOT orig OR NOT debian)
    message(FATAL_ERROR "${package} source package not found in ${dir}: "
      "run tools/fetch-debian-source.sh ${package} ${folder} (or tools/install-deps.sh)")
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
    file(MAKE_DIRECTORY ${work})
    file(ARCHIVE_EXTRACT INPUT ${orig} DESTINATION ${work})
    file(ARCHIVE_EXTRACT INPUT ${debian} DESTINATION ${work})
    file(GLOB src LIST_DIRECTORIES true ${work}/*-*)
    if(NOT IS_DIRECTORY "${src}")
      message(FATAL_ERROR "unexpected layout in ${orig}")
    endif()
    find_program(CW_PATCH patch REQUIRED)
    set(series ${work}/debian/patches/series)
    set(entries)
    if(EXISTS ${series})
      file(STRINGS ${series} entries)
    endif()
    foreach(entry IN LISTS entries)
      string(STRIP "${entry}" entry)
      if(entry STREQUAL "" OR entry MATCHES "^#")
        continue()
      endif()
      execute_process(
        COMMAND ${CW_PATCH} -p1 -s -N --no-backup-if-mismatch
          -i ${work}/debian/patches/${entry}
        WORKING_DIRECTORY ${src}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Debian patch ${entry} does not apply to ${package}:\n${out}")
      endif()
    endforeach()
    file(WRITE ${stamp} "${id}")
  endif()
  file(GLOB src LIST_DIRECTORIES true ${work}/*-*)
  message(STATUS "${package} for the cross build from ${src}")
  set(${out_var} ${src} PARENT_SCOPE)
endfunction()
