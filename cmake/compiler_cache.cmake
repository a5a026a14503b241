# ccache, where it is installed: the checks build the same files into
# several folders (the tests' build, the package's, the portable folder's),
# and a developer's next build meets most of them again. It lives in the
# dependency cache, a folder for each compiler version, so that the
# systems that share that cache (a Debian 13 check's, say) keep theirs
# apart. Paths below the source tree count relative to it, and the build
# folder not at all, so that every build folder and every clone shares it.
find_program(TOBELIN_CCACHE ccache)
if(TOBELIN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  if(DEFINED ENV{TOBELIN_CACHE})
    set(cache_root $ENV{TOBELIN_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(cache_root $ENV{XDG_CACHE_HOME}/tobelin)
  else()
    set(cache_root $ENV{HOME}/.cache/tobelin)
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_DIR=${cache_root}/ccache-${CMAKE_CXX_COMPILER_ID}-${CMAKE_CXX_COMPILER_VERSION}
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_MAXSIZE=3G ${TOBELIN_CCACHE})
endif()
