# The Debian package, made by CPack's DEB generator from the project's own
# install rules: what `cmake --install` puts under a prefix is what the
# package holds, under /usr. The documentation Debian asks for (copyright,
# changelog) is added here.
set(CW_PACKAGE_MAINTAINER "The Chromaweave authors <authors@chromaweave.invalid>" CACHE STRING
  "The Maintainer field of the Debian package (a distributor's own name and address)")
string(REGEX REPLACE ".*<(.*)>.*" "\\1" CW_MAINTAINER_MAIL "${CW_PACKAGE_MAINTAINER}")
set(CW_DEB_VERSION ${PROJECT_VERSION})
execute_process(COMMAND date -u -R -d "${CW_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE CW_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(cw_doc ${CMAKE_CURRENT_BINARY_DIR}/doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${cw_doc}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${cw_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${cw_doc}/changelog.gz
  COMMAND ${CW_GZIP} -9n -c ${cw_doc}/changelog > ${cw_doc}/changelog.gz
  DEPENDS ${cw_doc}/changelog VERBATIM)
add_custom_target(cw_deb_changelog ALL DEPENDS ${cw_doc}/changelog.gz)
set(cw_docdir ${CMAKE_INSTALL_DATADIR}/doc/chromaweave)
install(FILES ${cw_doc}/copyright ${cw_doc}/changelog.gz ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
  DESTINATION ${cw_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chromaweave)
set(CPACK_PACKAGE_VENDOR "The Chromaweave authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CW_PACKAGE_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
# MP4 and WebM from chromaweave-render (tools/render/CMakeLists.txt).
if(CW_RENDER_RECOMMENDS)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CW_RENDER_RECOMMENDS}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ambient art of layered 16-colour images
Chromaweave shows an ever-changing picture from the moment it starts:
layers of 42 built-in 16-colour images, each seen through a window cut at a
random place and stretched over the whole picture, swelling and fading over
about fifty seconds, cross-faded in three blend modes.
.
It runs in a window or in full screen on X11 or Wayland, and as an
XScreenSaver hack. chromaweave-render writes its frames as PNG images or a
Y4M video without a display.")
# The web site's archive, made after the package when a web build exists.
set(CW_WEB_SITE_DIR ${PROJECT_SOURCE_DIR}/build/web/site CACHE PATH
  "The web build's site folder that the package target archives when it exists")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../web-archive.cmake)
set(CW_WEB_ARCHIVE chromaweave-web-${PROJECT_VERSION}.tar.gz)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-project.cmake)
# cpack -D CW_WEB_SITE_DIR=FOLDER archives another folder; empty, none.
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT
  "if(NOT DEFINED CW_WEB_SITE_DIR)\n  set(CW_WEB_SITE_DIR \"${CW_WEB_SITE_DIR}\")\nendif()\nset(CW_WEB_ARCHIVE \"${CW_PACKAGE_DIR}/${CW_WEB_ARCHIVE}\")\nset(CW_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\n")
include(CPack)
