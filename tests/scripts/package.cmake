# The release packages, through what a user does (label "package"): the
# Debian package made by CPack, then installed on this machine with apt-get
# (as root; it skips otherwise), upgraded, run, removed and purged
# (tests/package/deb-test.sh); the shipped programs checked for test switches,
# the Windows ones for their manifest, version resource, subsystem and
# stripping, and the portable zip for what it holds (release-binaries.sh). The Windows installer's scenarios are in
# wine.cmake.
if(NOT TARGET chromaweave OR NOT TARGET chromaweave-render)
  return()
endif()
set(cw_package_tests ${PROJECT_SOURCE_DIR}/tests/package)

set(cw_release_programs $<TARGET_FILE:chromaweave> $<TARGET_FILE:chromaweave-render>)
if(CW_WINDOWS_BUILD_DIR)
  list(APPEND cw_release_programs -- ${CW_WINDOWS_BUILD_DIR}/programs/win32/chromaweave.exe
    ${CW_WINDOWS_BUILD_DIR}/programs/win32/chromaweave.scr
    --zip ${CW_WINDOWS_BUILD_DIR}/packages/chromaweave-${PROJECT_VERSION}-win64.zip
    --installer ${CW_WINDOWS_BUILD_DIR}/packages/chromaweave-${PROJECT_VERSION}-setup.exe)
endif()
add_test(NAME package_release_binaries
  COMMAND bash ${cw_package_tests}/release-binaries.sh ${PROJECT_VERSION} ${cw_release_programs})

# The package is made by the test's fixture, as `--target package` makes it,
# into a folder of the test's own.
if(NOT CW_SANITIZE)
  set(cw_deb_dir ${CMAKE_CURRENT_BINARY_DIR}/package-test)
  add_test(NAME package_deb_build
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
      -B ${cw_deb_dir} -D CW_WEB_SITE_DIR=
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(package_deb_build PROPERTIES FIXTURES_SETUP cw_deb)
  # The desktop scripts' tools (window_frames) let the installed program's
  # window test wait on its steps.
  set(cw_deb_tools "")
  if(TARGET desktop_window_frames)
    set(cw_deb_tools $<TARGET_FILE_DIR:desktop_window_frames>)
  endif()
  add_test(NAME package_deb
    COMMAND bash ${cw_package_tests}/deb-test.sh
      ${cw_deb_dir}/chromaweave_${PROJECT_VERSION}_amd64.deb ${cw_deb_tools})
  # apt-get and dpkg take one lock for the whole machine.
  set_tests_properties(package_deb PROPERTIES FIXTURES_REQUIRED cw_deb SKIP_RETURN_CODE 77
    RESOURCE_LOCK cw_dpkg TIMEOUT 600)
  list(APPEND cw_package_test_names package_deb_build package_deb)
endif()
set_tests_properties(package_release_binaries ${cw_package_test_names} PROPERTIES LABELS package)
