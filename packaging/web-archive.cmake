# Run by CPack after the Debian package (CPACK_POST_BUILD_SCRIPTS): the web
# build's site as a .tar.gz beside it, or a note that there is none.
if(NOT CW_WEB_SITE_DIR OR NOT IS_DIRECTORY "${CW_WEB_SITE_DIR}")
  # An archive of an earlier run would pass for this version's.
  file(REMOVE "${CW_WEB_ARCHIVE}")
  message(STATUS "no web site archive: ${CW_WEB_SITE_DIR} does not exist (build the web preset, or set CW_WEB_SITE_DIR)")
  return()
endif()
# The archive unpacks into one folder named as the archive.
get_filename_component(name "${CW_WEB_ARCHIVE}" NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" name "${name}")
get_filename_component(stage "${CW_WEB_ARCHIVE}" DIRECTORY)
set(stage "${stage}/web-stage")
file(REMOVE_RECURSE "${stage}" "${CW_WEB_ARCHIVE}")
file(MAKE_DIRECTORY "${stage}")
file(COPY "${CW_WEB_SITE_DIR}/" DESTINATION "${stage}/${name}")
# The licence and the third-party notices go with the site, as with every
# package.
file(COPY "${CW_SOURCE_DIR}/LICENSE" "${CW_SOURCE_DIR}/THIRD-PARTY.md" DESTINATION "${stage}/${name}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf "${CW_WEB_ARCHIVE}" "${name}"
  WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "web site archive: ${CW_WEB_ARCHIVE}")
