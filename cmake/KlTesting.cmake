# kl_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#             [DISPLAY] [LABELS <labels...>] [TIMEOUT <seconds>]
#             [WRAPPER <command...>] [PARTS <part> <arguments> ...])
#
# PARTS registers the program as several ctest entries, <name>_<part>, each
# run with its own QtTest arguments (such as "function:data row"), in place of
# one entry that runs it all: a long test's parts then run side by side and
# each stays well within its time limit on a loaded machine.
#
# Builds one QtTest executable linked to the core library and registers it with
# ctest. Tests run on Qt's offscreen platform with the software Qt Quick backend,
# with a private HOME and XDG folders inside the build tree so that no test ever
# touches the real user's data folder. The environment names the test's source
# folder and the folder of the programs (read with tests/TestFolders.h). DISPLAY tests run on the X server that
# scripts/test.sh starts (tests/private_x.sh) instead of offscreen.
#
# The test programs have no AUTOMOC, AUTOUIC or AUTORCC step of their own (nor its
# mocs_compilation.cpp, an empty file compiled under the precompiled headers when
# the sources include their .moc): kl_test_folder_moc() gives every program of the
# folder one moc step per source instead.
#
# The test programs share precompiled headers of their own (cmake/pch_tests.h: the
# core library's and Qt Test's), built once in kl_test_pch.

# The test programs' own code (not the core library they test) compiles with
# KL_TEST_CODE_OPTIONS after the configuration's flags. The optimised build tests
# the library and programs as users get them; the test code itself needs no -O2
# and no debug information beyond what a failure's backtrace shows, and so it
# compiles in about half the time (a third off the whole cold build). The
# sanitizer build keeps its flags. kl_test_pch and every program made by
# kl_add_test take them, so that the precompiled headers fit.
if(KL_SANITIZE)
  set(_kl_test_code_default "")
else()
  set(_kl_test_code_default "-O0;-g1")
endif()
set(KL_TEST_CODE_OPTIONS "${_kl_test_code_default}" CACHE STRING
    "Compiler options of the test programs' own sources (after the build type's flags)")
add_library(kl_test_code INTERFACE)
target_compile_options(kl_test_code INTERFACE ${KL_TEST_CODE_OPTIONS})

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kl_test_pch.cpp
     CONTENT "// The target of the tests' precompiled headers compiles nothing else.\n")
add_library(kl_test_pch OBJECT ${CMAKE_BINARY_DIR}/kl_test_pch.cpp)
set_target_properties(kl_test_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(kl_test_pch PRIVATE KelpaLumoCore Qt5::Test kl_test_code)
target_precompile_headers(kl_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_tests.h)

function(kl_add_test name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;WRAPPER;PARTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kl_test_folder_moc()
  target_link_libraries(${name} PRIVATE KelpaLumoCore Qt5::Test kl_test_code ${T_LIBS})
  target_precompile_headers(${name} REUSE_FROM kl_test_pch)
  # WRAPPER: a command that runs the test binary (given as its last argument),
  # such as a script that starts an X server of the test's own.
  set(entries)
  if(T_PARTS)
    list(LENGTH T_PARTS count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
      math(EXPR next "${index} + 1")
      list(GET T_PARTS ${index} part)
      list(GET T_PARTS ${next} arguments)
      list(APPEND entries ${name}_${part})
      add_test(NAME ${name}_${part} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}> ${arguments})
    endforeach()
  elseif(T_WRAPPER)
    list(APPEND entries ${name})
    add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
  else()
    list(APPEND entries ${name})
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
  set_tests_properties(${entries} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}")
  file(MAKE_DIRECTORY ${home}/run)
endfunction()

# Moc for the programs of a test folder (test programs, demos and showcases made
# with add_executable beside them), once the folder's CMakeLists.txt is read:
# - each .cpp source runs through moc into <program>_moc/<name>.moc, which the
#   source includes (a source without Q_OBJECT gets an empty file);
# - a header listed among the sources that declares Q_OBJECT, Q_GADGET or Q_NAMESPACE runs
#   through moc into moc_<name>.cpp, compiled into the program;
# - AUTOUIC stays on only for programs whose sources include a ui_*.h.
# moc reads the program's include folders and definitions, as AUTOMOC does, and
# its dependency file tells Ninja which headers a .moc depends on.
function(kl_test_folder_moc)
  get_property(registered DIRECTORY PROPERTY KL_TEST_FOLDER_MOC)
  if(NOT registered)
    set_property(DIRECTORY PROPERTY KL_TEST_FOLDER_MOC ON)
    cmake_language(DEFER CALL _kl_test_folder_moc)
  endif()
endfunction()

function(_kl_test_folder_moc)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      _kl_test_moc(${target})
    endif()
  endforeach()
endfunction()

function(_kl_test_moc target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(params ${dir}/moc.params)
  set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  file(GENERATE OUTPUT ${params} CONTENT
    "$<$<BOOL:${includes}>:-I$<JOIN:${includes},\n-I>\n>$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},\n-D>\n>")
  get_target_property(sources ${target} SOURCES)
  set(outputs)
  set(uic OFF)
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(base ${source} NAME_WE)
    get_filename_component(ext ${source} LAST_EXT)
    if(ext MATCHES "^\\.(cpp|cc|cxx)$")
      set(output ${dir}/${base}.moc)
      file(STRINGS ${path} ui_includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]ui_")
      if(ui_includes)
        set(uic ON)
      endif()
    elseif(ext MATCHES "^\\.(h|hpp)$")
      file(STRINGS ${path} declares REGEX "^[ \t]*Q_(OBJECT|GADGET|NAMESPACE)")
      if(NOT declares)
        continue()
      endif()
      set(output ${dir}/moc_${base}.cpp)
    else()
      continue()
    endif()
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${path})
    add_custom_command(OUTPUT ${output}
      COMMAND ${KL_MOC} -nn @${params} -o ${output} --output-dep-file ${path}
      DEPENDS ${path} ${params} ${KL_MOC}
      DEPFILE ${output}.d
      COMMENT "moc ${shown}" VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  target_sources(${target} PRIVATE ${outputs})
  # The compiler finds the .moc files there; moc itself must not (its include
  # folders come from INCLUDE_DIRECTORIES), or its dependency file would name
  # the .moc it writes and make a cycle on the next run.
  target_compile_options(${target} PRIVATE -I${dir})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC ${uic})
endfunction()
