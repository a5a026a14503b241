# The libraries that Tobelin links, as the targets dep_vips, dep_icu and
# dep_tk, and where the build puts its own libraries beside them.
# libvips is the npm registry's prebuilt build on every platform, fetched
# once into a cache (scripts/deps/vips.sh); ICU and Tcl/Tk are Debian's
# packages, or for Windows the folder that scripts/deps/windows.sh builds.
add_library(dep_vips INTERFACE)
add_library(dep_icu INTERFACE)
add_library(dep_tk INTERFACE)
add_library(dep_jpegli INTERFACE)
# Runs scripts/SCRIPT, which fetches or builds something into a cache
# folder once and prints that folder on its last line, into VAR.
function(folder_from_script var script)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/${script} ${ARGN}
    OUTPUT_VARIABLE out RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "scripts/${script} ${ARGN} failed")
  endif()
  string(STRIP "${out}" out)
  string(REGEX REPLACE ".*\n" "" out "${out}")
  set(${var} ${out} PARENT_SCOPE)
endfunction()
set(TOBELIN_VIPS "" CACHE PATH "The folder that scripts/deps/vips.sh prints (fetched when empty)")
# A folder of the script's own cache is asked for again at every configure,
# so that a new pin or cache layout reaches old build folders; a folder of
# one's own is kept.
if(NOT TOBELIN_VIPS OR TOBELIN_VIPS MATCHES "/vips-[0-9.]+-[a-z0-9]+-[a-z0-9]+-r[0-9]+$")
  folder_from_script(vips_out deps/vips.sh ${TOBELIN_VIPS_PLATFORM})
  set(TOBELIN_VIPS ${vips_out} CACHE PATH "The folder that scripts/deps/vips.sh prints (fetched when empty)" FORCE)
endif()
set(vips ${TOBELIN_VIPS})
if(NOT EXISTS ${vips}/complete)
  message(FATAL_ERROR "TOBELIN_VIPS: run scripts/deps/vips.sh ${TOBELIN_VIPS_PLATFORM} and pass its folder")
endif()
# jpegli, the JPEG encoder, built once per platform from Debian's sources
# (scripts/deps/jpegli.sh) and linked into the image library.
set(TOBELIN_JPEGLI "" CACHE PATH "The folder that scripts/deps/jpegli.sh prints (built when empty)")
if(NOT TOBELIN_JPEGLI OR TOBELIN_JPEGLI MATCHES "/jpegli-[^/]*-r[0-9]+$")
  folder_from_script(jpegli_out deps/jpegli.sh ${TOBELIN_VIPS_PLATFORM})
  set(TOBELIN_JPEGLI ${jpegli_out} CACHE PATH "The folder that scripts/deps/jpegli.sh prints (built when empty)" FORCE)
endif()
if(NOT EXISTS ${TOBELIN_JPEGLI}/complete)
  message(FATAL_ERROR "TOBELIN_JPEGLI: run scripts/deps/jpegli.sh ${TOBELIN_VIPS_PLATFORM} and pass its folder")
endif()
target_include_directories(dep_jpegli SYSTEM INTERFACE ${TOBELIN_JPEGLI}/include)
target_link_libraries(dep_jpegli INTERFACE ${TOBELIN_JPEGLI}/lib/libjpegli-static.a
  ${TOBELIN_JPEGLI}/lib/libhwy.a)
# Only this libvips's headers: Debian's may be installed too (the
# benchmark's vipsthumbnail brings its library), and must never be seen.
target_include_directories(dep_vips SYSTEM BEFORE INTERFACE ${vips}/include ${vips}/include/glib-2.0)
if(WIN32)
  # Windows finds a program's DLLs beside it: every program and DLL goes
  # into one folder.
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set(TOBELIN_WINDOWS_DEPS "" CACHE PATH "The folder that scripts/deps/windows.sh prints")
  set(deps ${TOBELIN_WINDOWS_DEPS})
  if(NOT EXISTS ${deps}/complete)
    message(FATAL_ERROR "TOBELIN_WINDOWS_DEPS: run scripts/deps/windows.sh and pass its folder")
  endif()
  target_link_libraries(dep_vips INTERFACE ${vips}/lib/libvips-42.dll.a)
  target_include_directories(dep_icu SYSTEM INTERFACE ${deps}/icu/include)
  target_compile_definitions(dep_icu INTERFACE U_STATIC_IMPLEMENTATION)
  target_link_libraries(dep_icu INTERFACE ${deps}/icu/lib/libsicuuc.a ${deps}/icu/lib/libsicudt.a)
  target_include_directories(dep_tk SYSTEM INTERFACE ${deps}/tcltk/include)
  target_link_libraries(dep_tk INTERFACE ${deps}/tcltk/lib/libtk86.dll.a
    ${deps}/tcltk/lib/libtcl86.dll.a)
  # The C++ wrapper of the same libvips version, compiled into the image library.
  set(vips_cplusplus ${vips}/cplusplus/VConnection.cpp ${vips}/cplusplus/VError.cpp
    ${vips}/cplusplus/VImage.cpp ${vips}/cplusplus/VInterpolate.cpp
    ${vips}/cplusplus/VRegion.cpp)
  set_source_files_properties(${vips_cplusplus} PROPERTIES COMPILE_OPTIONS "-w")
else()
  # The portable folder keeps every library in lib/ beside the program,
  # the build folder the same way.
  if(TOBELIN_PORTABLE)
    set(TOBELIN_LIBRARY_DIR ${CMAKE_BINARY_DIR}/lib)
  else()
    set(TOBELIN_LIBRARY_DIR ${CMAKE_BINARY_DIR})
  endif()
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${TOBELIN_LIBRARY_DIR})
  # One self-contained library, C++ API included, that lives beside the
  # image library and is found through its run path ($ORIGIN).
  file(GLOB vips_so LIST_DIRECTORIES false ${vips}/lib/libvips-cpp.so.*)
  get_filename_component(TOBELIN_VIPS_SO ${vips_so} NAME)
  file(COPY ${vips_so} DESTINATION ${TOBELIN_LIBRARY_DIR})
  target_link_libraries(dep_vips INTERFACE ${TOBELIN_LIBRARY_DIR}/${TOBELIN_VIPS_SO})
  if(TOBELIN_PORTABLE)
    # Tcl/Tk, tkdnd and the C++ runtime that travel with the program
    # (scripts/deps/portable.sh), laid out as in the folder that ships.
    folder_from_script(TOBELIN_PORTABLE_DEPS deps/portable.sh ${TOBELIN_DEB_ARCH})
    set(pdeps ${TOBELIN_PORTABLE_DEPS})
    file(COPY ${pdeps}/tcltk/lib/libtcl8.6.so ${pdeps}/tcltk/lib/libtk8.6.so
      ${pdeps}/runtime/libstdc++.so.6 ${pdeps}/runtime/libgcc_s.so.1 ${pdeps}/tkdnd2.6
      DESTINATION ${TOBELIN_LIBRARY_DIR})
    file(COPY ${pdeps}/tcltk/lib/tcl8 ${pdeps}/tcltk/lib/tcl8.6 ${pdeps}/tcltk/lib/tk8.6
      DESTINATION ${TOBELIN_LIBRARY_DIR} PATTERN tzdata EXCLUDE PATTERN demos EXCLUDE
      PATTERN images EXCLUDE)
    target_include_directories(dep_tk SYSTEM INTERFACE ${pdeps}/tcltk/include)
    target_link_libraries(dep_tk INTERFACE ${TOBELIN_LIBRARY_DIR}/libtk8.6.so
      ${TOBELIN_LIBRARY_DIR}/libtcl8.6.so)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TK REQUIRED IMPORTED_TARGET tk8.6 tcl8.6)
    target_link_libraries(dep_tk INTERFACE PkgConfig::TK)
  endif()
  # This system's ICU, linked statically with ICU's stub data
  # (scripts/deps/icu_stubdata.sh): the program needs only what libicuuc holds
  # in its code, and then no ICU package of one version where it runs.
  folder_from_script(TOBELIN_ICU_STUBDATA deps/icu_stubdata.sh)
  find_library(ICU_UC_STATIC libicuuc.a REQUIRED)
  add_library(icu_stubdata STATIC ${TOBELIN_ICU_STUBDATA}/stubdata/stubdata.cpp)
  target_compile_options(icu_stubdata PRIVATE -w)
  target_link_libraries(dep_icu INTERFACE ${ICU_UC_STATIC} icu_stubdata Threads::Threads ${CMAKE_DL_LIBS})
  set(vips_cplusplus)
endif()
