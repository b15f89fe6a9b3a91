# The Windows installer (NSIS's makensis, Debian's nsis package) and the
# portable zip of the two programs with the licence and a short readme:
#   cmake --build build/windows --target windows_packages
# into build/windows/packages/.
set(cw_stage ${CMAKE_CURRENT_BINARY_DIR}/windows)
include(${CMAKE_CURRENT_LIST_DIR}/readme.cmake)
# Two readmes of one frame: the installer's tells where it put the files,
# the zip's what to do with the folder.
foreach(layout installed portable)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/layout-${layout}.txt CW_README_LAYOUT)
  string(CONFIGURE "${CW_README_LAYOUT}" CW_README_LAYOUT @ONLY)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/README.txt.in cw_readme)
  string(CONFIGURE "${cw_readme}" cw_readme @ONLY)
  # Written only when it changed, every line ending in CR LF.
  file(CONFIGURE OUTPUT ${cw_stage}/${layout}/README.txt CONTENT "${cw_readme}" @ONLY
    NEWLINE_STYLE CRLF)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_CURRENT_LIST_DIR}/layout-installed.txt
  ${CMAKE_CURRENT_LIST_DIR}/layout-portable.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${cw_stage}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/THIRD-PARTY.md ${cw_stage}/THIRD-PARTY.txt @ONLY
  NEWLINE_STYLE CRLF)
set(cw_docs ${cw_stage}/LICENSE.txt ${cw_stage}/THIRD-PARTY.txt)

set(cw_installer ${CW_PACKAGE_DIR}/chromaweave-${PROJECT_VERSION}-setup.exe)
set(cw_zip ${CW_PACKAGE_DIR}/chromaweave-${PROJECT_VERSION}-win64.zip)
set(cw_nsi ${CMAKE_CURRENT_LIST_DIR}/chromaweave.nsi)
set(cw_icon ${PROJECT_SOURCE_DIR}/assets/icons/chromaweave.ico)

find_program(CW_MAKENSIS makensis)
if(CW_MAKENSIS)
  add_custom_command(OUTPUT ${cw_installer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CW_PACKAGE_DIR}
    COMMAND ${CW_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} "-DCOPYRIGHT=${CW_COPYRIGHT}"
      -DEXE=$<TARGET_FILE:chromaweave> -DSCR=$<TARGET_FILE:chromaweave_scr>
      -DLICENSE=${cw_stage}/LICENSE.txt -DTHIRD_PARTY=${cw_stage}/THIRD-PARTY.txt
      -DREADME=${cw_stage}/installed/README.txt -DICON=${cw_icon} -DOUTFILE=${cw_installer}
      ${cw_nsi}
    DEPENDS chromaweave chromaweave_scr ${cw_nsi} ${cw_docs} ${cw_stage}/installed/README.txt
      ${cw_icon} VERBATIM)
else()
  message(STATUS "no Windows installer: makensis is missing (tools/install-deps.sh installs nsis)")
  set(cw_installer)
endif()

# The zip unpacks into one folder, chromaweave-VERSION.
set(cw_zip_root ${cw_stage}/zip/chromaweave-${PROJECT_VERSION})
add_custom_command(OUTPUT ${cw_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${cw_stage}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cw_zip_root} ${CW_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:chromaweave> $<TARGET_FILE:chromaweave_scr>
    ${cw_docs} ${cw_stage}/portable/README.txt ${cw_zip_root}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${cw_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${cw_stage}/zip
    ${CMAKE_COMMAND} -E tar cf ${cw_zip} --format=zip chromaweave-${PROJECT_VERSION}
  DEPENDS chromaweave chromaweave_scr ${cw_docs} ${cw_stage}/portable/README.txt VERBATIM)

add_custom_target(windows_packages ALL DEPENDS ${cw_installer} ${cw_zip})
