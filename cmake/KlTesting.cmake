# kl_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#             [DISPLAY] [LABELS <labels...>] [TIMEOUT <seconds>]
#             [WRAPPER <command...>])
#
# Builds one QtTest executable linked to the core library and registers it with
# ctest. Tests run on Qt's offscreen platform with the software Qt Quick backend,
# with a private HOME and XDG folders inside the build tree so that no test ever
# touches the real user's data folder. The environment names the test's source
# folder and the folder of the programs (read with tests/TestFolders.h). DISPLAY tests run on the X server that
# scripts/test.sh starts (xvfb-run) instead of offscreen.
function(kl_add_test name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE KelpaLumoCore Qt5::Test ${T_LIBS})
  target_precompile_headers(${name} REUSE_FROM KelpaLumoCore)
  # WRAPPER: a command that runs the test binary (given as its last argument),
  # such as a script that starts an X server of the test's own.
  if(T_WRAPPER)
    add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  # The test's folders come at run time (tests/TestFolders.h), not compiled in,
  # so that its object file is the same in every clone.
  set(env
    KL_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
    KL_BIN_DIR=${CMAKE_BINARY_DIR}/bin
    HOME=${home}
    XDG_CONFIG_HOME=${home}/.config
    XDG_DATA_HOME=${home}/.local/share
    XDG_CACHE_HOME=${home}/.cache
    XDG_RUNTIME_DIR=${home}/run
    QT_QUICK_BACKEND=software
    QT_LOGGING_RULES=qt.qpa.*=false
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:strict_string_checks=1
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ${T_ENV})
  if(NOT T_DISPLAY)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}")
  file(MAKE_DIRECTORY ${home}/run)
endfunction()
