# The Windows installer (NSIS's makensis, Debian's nsis package) and the
# portable zip of the two programs with the licence and a short readme:
#   cmake --build build/windows --target windows_packages
# into build/windows/packages/.
set(cw_stage ${CMAKE_CURRENT_BINARY_DIR}/windows)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${cw_stage}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${cw_stage}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/THIRD-PARTY.md ${cw_stage}/THIRD-PARTY.txt @ONLY
  NEWLINE_STYLE CRLF)
set(cw_docs ${cw_stage}/README.txt ${cw_stage}/LICENSE.txt ${cw_stage}/THIRD-PARTY.txt)

set(cw_installer ${CW_PACKAGE_DIR}/chromaweave-${PROJECT_VERSION}-setup.exe)
set(cw_zip ${CW_PACKAGE_DIR}/chromaweave-${PROJECT_VERSION}-win64.zip)
set(cw_nsi ${CMAKE_CURRENT_LIST_DIR}/chromaweave.nsi)
set(cw_icon ${PROJECT_SOURCE_DIR}/assets/icons/chromaweave.ico)

find_program(CW_MAKENSIS makensis)
if(CW_MAKENSIS)
  add_custom_command(OUTPUT ${cw_installer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CW_PACKAGE_DIR}
    COMMAND ${CW_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
      -DEXE=$<TARGET_FILE:chromaweave> -DSCR=$<TARGET_FILE:chromaweave_scr>
      -DLICENSE=${cw_stage}/LICENSE.txt -DTHIRD_PARTY=${cw_stage}/THIRD-PARTY.txt
      -DREADME=${cw_stage}/README.txt -DICON=${cw_icon} -DOUTFILE=${cw_installer}
      ${cw_nsi}
    DEPENDS chromaweave chromaweave_scr ${cw_nsi} ${cw_docs} ${cw_icon} VERBATIM)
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
    ${cw_docs} ${cw_zip_root}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${cw_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${cw_stage}/zip
    ${CMAKE_COMMAND} -E tar cf ${cw_zip} --format=zip chromaweave-${PROJECT_VERSION}
  DEPENDS chromaweave chromaweave_scr ${cw_docs} VERBATIM)

add_custom_target(windows_packages ALL DEPENDS ${cw_installer} ${cw_zip})
