# The notices of everything bundled, made from the bundled packages' own
# licence files at build time; the Debian package also gets its
# machine-readable copyright file.
set(vips_package_files ${CMAKE_SOURCE_DIR}/scripts/packaging/vips_package_info.sh ${vips}/README.md
  ${vips}/versions.json ${vips}/package.json)
if(WIN32)
  set(notices_args windows ${vips} ${deps})
  set(notices_inputs ${deps}/licenses/versions)
else()
  set(notices_args linux ${vips} ${TOBELIN_ICU_STUBDATA})
  set(notices_inputs ${TOBELIN_ICU_STUBDATA}/version)
  if(TOBELIN_PORTABLE)
    set(notices_args portable ${vips} ${TOBELIN_ICU_STUBDATA} ${pdeps})
    list(APPEND notices_inputs ${pdeps}/licenses/versions)
  endif()
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
  COMMAND ${CMAKE_COMMAND} -E env JPEGLI_DIR=${TOBELIN_JPEGLI}
    bash ${CMAKE_SOURCE_DIR}/scripts/packaging/notices.sh ${notices_args}
    ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/packaging/notices.sh ${vips_package_files}
    ${notices_inputs} ${TOBELIN_JPEGLI}/licenses/versions
  VERBATIM)
set(notices_outputs ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
if(NOT WIN32)
  string(REGEX REPLACE "^/" "" private_libdir_in_package ${CMAKE_INSTALL_FULL_LIBDIR}/tobelin)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/copyright
    COMMAND ${CMAKE_COMMAND} -E env JPEGLI_DIR=${TOBELIN_JPEGLI}
      bash ${CMAKE_SOURCE_DIR}/scripts/packaging/debian_copyright.sh ${vips}
      ${private_libdir_in_package} ${CMAKE_BINARY_DIR}/copyright
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/packaging/debian_copyright.sh ${vips_package_files}
    VERBATIM)
  list(APPEND notices_outputs ${CMAKE_BINARY_DIR}/copyright)
  install(FILES ${notices_outputs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tobelin)
endif()
add_custom_target(third_party_notices ALL DEPENDS ${notices_outputs})
