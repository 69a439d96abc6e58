# The compiler cache, when ccache is installed: a fresh clone of the same commit in another folder
# (as continuous integration builds) must hit the entries an earlier clone left. A launcher given
# on the command line (scripts/build-stats times every step with one) takes its place.
find_program(CCACHE_PROGRAM ccache)
if(NOT CCACHE_PROGRAM OR CMAKE_CXX_COMPILER_LAUNCHER)
  return()
endif()

# Paths under the checkout are hashed relative to it and the build folder is not hashed, so the
# clone's location changes no key. Debug information then names the folder of the first build.
# Precompiled headers are built just before their users and hold their own macro state, hence
# the sloppiness; -fpch-preprocess lets gcc's preprocessed output name the header it used.
set(BRELVANE_CCACHE_LAUNCHER
    "${CMAKE_COMMAND}" -E env
    "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
    CCACHE_NOHASHDIR=1
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    "${CCACHE_PROGRAM}")
set(CMAKE_C_COMPILER_LAUNCHER ${BRELVANE_CCACHE_LAUNCHER})
set(CMAKE_CXX_COMPILER_LAUNCHER ${BRELVANE_CCACHE_LAUNCHER})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fpch-preprocess)
endif()
