# The program laid out as it ships: the Windows bundle in the build folder,
# and the Linux install tree with its Debian package.
if(WIN32)
  # A windowed program, its image library and every DLL and script folder
  # it needs, laid out in the build folder as in the bundle that ships.
  enable_language(RC)
  configure_file(packaging/windows/tobelin.rc.in tobelin.rc @ONLY)
  configure_file(packaging/windows/tobelin.manifest.in tobelin.manifest @ONLY)
  configure_file(packaging/windows/manifest.rc.in manifest.rc @ONLY)
  set(TOBELIN_MANIFEST_RC ${CMAKE_BINARY_DIR}/manifest.rc)
  target_sources(tobelin PRIVATE ${CMAKE_BINARY_DIR}/tobelin.rc ${TOBELIN_MANIFEST_RC})
  set_target_properties(tobelin PROPERTIES WIN32_EXECUTABLE ON)
  file(COPY ${vips}/bin/libvips-42.dll ${deps}/tcltk/bin/tcl86.dll ${deps}/tcltk/bin/tk86.dll
    ${deps}/tcltk/bin/zlib1.dll DESTINATION ${CMAKE_BINARY_DIR})
  file(COPY ${deps}/tcltk/lib/tcl8 ${deps}/tcltk/lib/tcl8.6 ${deps}/tcltk/lib/tk8.6
    DESTINATION ${CMAKE_BINARY_DIR}/lib PATTERN tzdata EXCLUDE)
else()
  file(RELATIVE_PATH libdir_from_bindir /${CMAKE_INSTALL_BINDIR} /${TOBELIN_PRIVATE_LIBDIR})
  set_target_properties(tobelin PROPERTIES INSTALL_RPATH "$ORIGIN/${libdir_from_bindir}")
  if(TOBELIN_PORTABLE)
    # Only the folder's own libraries, found relative to the program.
    set_target_properties(tobelin PROPERTIES INSTALL_RPATH "$ORIGIN/lib" BUILD_WITH_INSTALL_RPATH ON)
    set_target_properties(tobelin_images PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()

  install(TARGETS tobelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_target_properties(tobelin_images PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS tobelin_images LIBRARY DESTINATION ${TOBELIN_PRIVATE_LIBDIR} NAMELINK_SKIP)
  install(FILES ${vips_so} DESTINATION ${TOBELIN_PRIVATE_LIBDIR})
  install(FILES desktop/org.tobelin.tobelin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES desktop/org.tobelin.tobelin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES desktop/icons/org.tobelin.tobelin.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 64 128 256)
    install(FILES desktop/icons/org.tobelin.tobelin-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME org.tobelin.tobelin.png)
  endforeach()

  # A Debian package: bash scripts/package.sh
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME tobelin)
  set(CPACK_PACKAGE_CONTACT "The Tobelin developers <tobelin@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rename, resize and convert photos for the web in one go")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOBELIN_DEB_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libvips ships inside the package; only what it needs of the system counts.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
  set(CPACK_STRIP_FILES ON)
  # Loaded by Tcl, not linked: shlibdeps cannot see it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "tkdnd")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk")
  include(CPack)
endif()
