# Warning flags, sanitizers, linker and compiler cache: one INTERFACE target
# that every target of the project links.
add_library(kl_build_settings INTERFACE)
target_compile_options(kl_build_settings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# The sanitizer build compiles with Clang (scripts/configure.sh), the optimised
# build with GCC; both must build. Clang links its sanitizer run-times into the
# programs, not into the shared library (cmake/KlCoreLibrary.cmake).
if(KL_SANITIZE)
  target_compile_options(kl_build_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kl_build_settings INTERFACE -fsanitize=address,undefined)
  # Debug information as far as a sanitizer's stack trace needs it: functions,
  # files and line numbers (-g1, which comes after CMake's -g), no local
  # variables or types. A build for the debugger: -DKL_SANITIZE_DEBUG_INFO=-g.
  set(KL_SANITIZE_DEBUG_INFO -g1 CACHE STRING "Debug information level of the sanitizer build")
  target_compile_options(kl_build_settings INTERFACE
    $<$<CONFIG:Debug,RelWithDebInfo>:${KL_SANITIZE_DEBUG_INFO}>)
endif()

# The optimised build (RelWithDebInfo, build/release) keeps line tables only
# (-g1, after CMake's -g) as well: backtraces and profiles still name function,
# file and line, and its compiles take about a quarter less time than with full
# debug information (locals and types). For a debugger: -DKL_DEBUG_INFO=-g.
if(NOT KL_SANITIZE)
  set(KL_DEBUG_INFO -g1 CACHE STRING "Debug information level of the optimised build")
  target_compile_options(kl_build_settings INTERFACE $<$<CONFIG:RelWithDebInfo>:${KL_DEBUG_INFO}>)
endif()

find_program(KL_MOLD mold)
if(KL_MOLD)
  target_link_options(kl_build_settings INTERFACE -fuse-ld=mold)
endif()

# ccache with the source tree as base directory, so that a fresh clone in another
# folder hits the same cache entries. In depend mode it takes the headers a
# compile read from the compiler's dependency file instead of running the
# preprocessor once more itself: a miss (every compile of a new machine's first
# build) costs the compile alone.
find_program(KL_CCACHE ccache)
if(KL_CCACHE)
  set(_kl_launcher ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_DEPEND=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_kl_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_kl_launcher})
  # ccache takes Clang's precompiled headers only without their time stamp.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(kl_build_settings INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()
