# kl_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#             [DISPLAY] [LABELS <labels...>] [TIMEOUT <seconds>]
#             [WRAPPER <command...>] [PARTS <part> <arguments> ...] [OWN_PROGRAM])
#
# PARTS registers the program as several ctest entries, <name>_<part>, each
# run with its own QtTest arguments (such as "function:data row"), in place of
# one entry that runs it all: a long test's parts then run side by side and
# each stays well within its time limit on a loaded machine.
#
# Makes the QtTest program bin/<name>, linked to the core library, and registers
# it with ctest. Tests run on Qt's offscreen platform with the software Qt Quick backend,
# with a private HOME and XDG folders inside the build tree so that no test ever
# touches the real user's data folder. The environment names the test's source
# folder and the folder of the programs (read with tests/TestFolders.h). DISPLAY tests run on the X server that
# scripts/test.sh starts (tests/private_x.sh) instead of offscreen.
#
# Merged test programs: most of a folder's tests compile together, KL_TEST_BATCH
# test sources in one file and one program (a test's object file is mostly the
# headers, templates and inline functions it shares with the others, compiled
# once per batch instead of once per test). bin/<name> is then a hard link to
# that program, which runs the test it is started as (QCoreApplication sees
# bin/<name> as its own file, as before); the target <name> makes the link, so
# `ninja <name>` and add_dependencies(<name> ...) work as before. Each source is
# compiled inside a namespace of its own, so that the fixtures and fakes that
# several tests define under one name stay different classes (no two
# definitions of one name in a program), and the macros it defines are undefined
# after it. A test keeps a program of its own (as with -DKL_TEST_MERGE=OFF) when
#  - it has more than one .cpp source, or its source has its own main() instead
#    of QTEST_MAIN, QTEST_GUILESS_MAIN or QTEST_APPLESS_MAIN;
#  - its source includes a ui_*.h, or has an #include after other preprocessor
#    lines (all of a batch's includes come first, outside the namespaces), or
#    undefines a macro it did not define;
#  - its source makes a file-level *Registration object (it would register in
#    every test of the program);
#  - the folder's CMakeLists.txt uses its target beyond add_dependencies
#    ($<TARGET_FILE:name>, COMMAND name, set_target_properties, target_*());
#  - OWN_PROGRAM is given (for a source whose file-level objects change what
#    other tests would see).
# Two sources that declare the same type a metatype (Q_DECLARE_METATYPE of one
# alias target or type name) go to different batches. Tests with other LIBS go to
# other programs.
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
target_precompile_headers(kl_test_pch PRIVATE <cmake/pch_tests.h>)

option(KL_TEST_MERGE "Compile each test folder's tests together, several in one program" ON)
set(KL_TEST_BATCH 8 CACHE STRING "Test sources compiled together into one merged test program")

function(kl_add_test name)
  cmake_parse_arguments(T "DISPLAY;OWN_PROGRAM" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;WRAPPER;PARTS" ${ARGN})
  set(merge OFF)
  if(KL_TEST_MERGE AND NOT T_OWN_PROGRAM)
    _kl_test_mergeable(${name} "${T_SOURCES}" merge source)
  endif()
  if(merge)
    _kl_test_record(${name} ${source} "${T_SOURCES}" "${T_LIBS}")
    # The hard link, not the merged program's target: $<TARGET_FILE:> cannot name it.
    set(program ${_kl_test_bin}/${name})
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE KelpaLumoCore Qt5::Test kl_test_code ${T_LIBS})
    target_precompile_headers(${name} REUSE_FROM kl_test_pch)
    set(program $<TARGET_FILE:${name}>)
  endif()
  kl_test_folder_moc()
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
      add_test(NAME ${name}_${part} COMMAND ${T_WRAPPER} ${program} ${arguments})
    endforeach()
  else()
    list(APPEND entries ${name})
    add_test(NAME ${name} COMMAND ${T_WRAPPER} ${program})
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
    LABELS "${T_LABELS}" FAIL_REGULAR_EXPRESSION "${_kl_test_fail_output}")
  file(MAKE_DIRECTORY ${home}/run)
endfunction()

set(_kl_test_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# What fails an entry although its program exits 0:
#  - a function or data row of the entry's arguments that the program does not
#    have: QtTest prints "Unknown testdata ..." (or "Unknown test function")
#    and runs nothing but initTestCase and cleanupTestCase;
#  - a run of nothing but those two ("Totals: 2 passed, 0 failed, 0 skipped"),
#    however it came about;
#  - under CI (CI set when the build folder is configured, as .ci/run does), a
#    skipped case: there every peer is installed, and a case that skips is
#    one that did not run.
set(_kl_test_fail_output "Unknown testdata" "Unknown test function"
    "Totals: 2 passed, 0 failed, 0 skipped,")
if(NOT "$ENV{CI}" STREQUAL "")
  list(APPEND _kl_test_fail_output "SKIP   : ")
endif()

# Whether test <name> with <sources> can join a merged program: <ok> ON or OFF,
# <source> its .cpp source (absolute). What the source says is kept in global
# properties KL_TEST_SCAN_*_<source> for _kl_test_join.
function(_kl_test_mergeable name sources ok_var source_var)
  set(${ok_var} OFF PARENT_SCOPE)
  set(cpp)
  foreach(source ${sources})
    get_filename_component(ext ${source} LAST_EXT)
    if(ext MATCHES "^\\.(cpp|cc|cxx)$")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND cpp ${path})
    elseif(NOT ext MATCHES "^\\.(h|hpp)$")
      return()
    endif()
  endforeach()
  list(LENGTH cpp count)
  if(NOT count EQUAL 1)
    return()
  endif()
  # The folder's CMakeLists.txt uses the target itself (read once per folder).
  get_property(listing DIRECTORY PROPERTY KL_TEST_LISTING)
  if(NOT listing)
    file(READ ${CMAKE_CURRENT_LIST_FILE} listing)
    string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
    set_property(DIRECTORY PROPERTY KL_TEST_LISTING "${listing}")
  endif()
  if(listing MATCHES "TARGET_[A-Z_]+:${name}>"
     OR listing MATCHES "COMMAND[ \t\n]+${name}[ \t\n)]"
     OR listing MATCHES "(set_target_properties|target_[a-z_]+|TARGET)[ \t\n(]+${name}[ \t\n)]")
    return()
  endif()
  _kl_test_scan(${cpp} ok)
  if(ok)
    set(${ok_var} ON PARENT_SCOPE)
    set(${source_var} ${cpp} PARENT_SCOPE)
  endif()
endfunction()

# Reads a test source's preprocessor lines, main macro, registrations and
# metatypes; <ok> ON when it can share a file with others (see above).
function(_kl_test_scan path ok_var)
  set(${ok_var} OFF PARENT_SCOPE)
  get_property(scanned GLOBAL PROPERTY KL_TEST_SCAN_OK_${path} SET)
  if(scanned)
    get_property(ok GLOBAL PROPERTY KL_TEST_SCAN_OK_${path})
    set(${ok_var} ${ok} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY KL_TEST_SCAN_OK_${path} OFF)
  get_filename_component(dir ${path} DIRECTORY)
  file(STRINGS ${path} lines REGEX
    "^[ \t]*#|^QTEST_|main[ \t]*\\(|Registration|Q_DECLARE_METATYPE|^[ \t]*(using|struct|class|enum)[ \t]")
  set(includes)
  set(macros)
  set(types)
  set(aliases)
  set(metatypes)
  set(has_main_macro OFF)
  set(other_directive OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      set(open "${CMAKE_MATCH_1}")
      set(file "${CMAKE_MATCH_2}")
      if(file MATCHES "\\.moc$")
        continue()
      endif()
      if(other_directive OR file MATCHES "^ui_")
        return()
      endif()
      if(open STREQUAL "\"" AND EXISTS ${dir}/${file})
        file(RELATIVE_PATH file ${CMAKE_SOURCE_DIR} ${dir}/${file})
      endif()
      if(open STREQUAL "\"")
        list(APPEND includes "\"${file}\"")
      else()
        list(APPEND includes "<${file}>")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND macros ${CMAKE_MATCH_1})
      set(other_directive ON)
    elseif(line MATCHES "^[ \t]*#[ \t]*undef[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      if(NOT CMAKE_MATCH_1 IN_LIST macros)
        return()
      endif()
      set(other_directive ON)
    elseif(line MATCHES "^[ \t]*#")
      set(other_directive ON)
    elseif(line MATCHES "^QTEST_(GUILESS_|APPLESS_)?MAIN\\(")
      set(has_main_macro ON)
    elseif(line MATCHES "^int[ \t]+main[ \t]*\\(")
      return()
    elseif(line MATCHES "^[^ \t/].*Registration[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({=]")
      return()
    elseif(line MATCHES "Q_DECLARE_METATYPE\\((.*)\\)")
      string(REGEX REPLACE "[ \t]" "" type "${CMAKE_MATCH_1}")
      list(APPEND metatypes "${type}")
    elseif(line MATCHES "^[ \t]*using[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=(.*)")
      string(REGEX REPLACE "[ \t]|\\\\?;.*" "" target "${CMAKE_MATCH_2}")
      list(APPEND aliases "${CMAKE_MATCH_1}=${target}")
    elseif(line MATCHES "^[ \t]*(struct|class|enum)[ \t]+(class[ \t]+|struct[ \t]+)?([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND types ${CMAKE_MATCH_3})
    endif()
  endforeach()
  if(NOT has_main_macro)
    return()
  endif()
  # Metatypes of a type of the source's own are its own; others (an alias of
  # std::vector<QPointF>, a library type) may be another source's too.
  set(keys)
  foreach(type IN LISTS metatypes)
    if(type IN_LIST types)
      continue()
    endif()
    foreach(alias IN LISTS aliases)
      if(alias MATCHES "^${type}=(.*)$")
        set(type "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    string(MAKE_C_IDENTIFIER "${type}" key)
    list(APPEND keys ${key})
  endforeach()
  set_property(GLOBAL PROPERTY KL_TEST_SCAN_OK_${path} ON)
  set_property(GLOBAL PROPERTY KL_TEST_SCAN_INCLUDES_${path} "${includes}")
  set_property(GLOBAL PROPERTY KL_TEST_SCAN_MACROS_${path} "${macros}")
  set_property(GLOBAL PROPERTY KL_TEST_SCAN_KEYS_${path} "${keys}")
  set(${ok_var} ON PARENT_SCOPE)
endfunction()

# Records test <name> (its .cpp <source>, all its <sources>, <libs>) for the
# folder's merged programs, made once all the folder's tests are in
# (_kl_test_make_programs), and makes the target <name> that links bin/<name>
# to its program.
function(_kl_test_record name source sources libs)
  # Libraries that the core library links already (or that only add headers)
  # bring nothing new into a program: such tests share programs with the others.
  get_property(core_libs GLOBAL PROPERTY KL_TEST_CORE_LIBS)
  if(NOT core_libs)
    get_property(parts GLOBAL PROPERTY KL_CORE_PARTS)
    foreach(target KelpaLumoCore ${parts})
      get_target_property(linked ${target} LINK_LIBRARIES)
      if(linked)
        list(APPEND core_libs ${linked})
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY KL_TEST_CORE_LIBS ${core_libs})
  endif()
  set(own_libs)
  foreach(lib ${libs})
    set(type "")
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
    endif()
    if(NOT lib IN_LIST core_libs AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND own_libs ${lib})
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "libs_${own_libs}" group)
  get_property(groups DIRECTORY PROPERTY KL_TEST_GROUPS)
  if(NOT group IN_LIST groups)
    set_property(DIRECTORY APPEND PROPERTY KL_TEST_GROUPS ${group})
  endif()
  get_property(known DIRECTORY PROPERTY KL_TEST_GROUP_SOURCES_${group})
  if(NOT source IN_LIST known)
    set_property(DIRECTORY APPEND PROPERTY KL_TEST_GROUP_SOURCES_${group} ${source})
  endif()
  set_property(DIRECTORY APPEND PROPERTY KL_TEST_NAMES_${group}_${source} ${name})
  set(headers)
  foreach(header ${sources})
    get_filename_component(path ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT path STREQUAL source)
      list(APPEND headers ${path})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY KL_TEST_HEADERS_${group}_${source} ${headers})
  set_property(DIRECTORY APPEND PROPERTY KL_TEST_LIBS_${group}_${source} ${libs})
  set_property(DIRECTORY APPEND PROPERTY KL_TEST_LINKS ${name})
  add_custom_target(${name} ALL DEPENDS ${_kl_test_bin}/${name})
endfunction()

# Showcases and galleries: programs of a test folder whose sources are in its
# showcase/ or gallery/ subfolder, for a look by eye (docs/checks.md), which no
# ctest entry runs. With KL_BUILD_SHOWCASES off (the release configuration of
# scripts/configure.sh) they are left out of the default build; `ninja <name>`
# still builds one.
option(KL_BUILD_SHOWCASES "Build the showcases of the test folders by default" ON)

# Runs once the test folder's CMakeLists.txt is read (before its moc steps).
function(_kl_test_folder_finish)
  _kl_test_make_programs()
  if(KL_BUILD_SHOWCASES)
    return()
  endif()
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(showcase OFF)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${path})
      if(relative MATCHES "^(showcase|gallery)/")
        set(showcase ON)
      endif()
    endforeach()
    if(showcase)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()

# Makes the folder's merged programs: each group of tests with the same
# libraries of their own is cut into batches of at most KL_TEST_BATCH sources,
# of about the same size, in the order of the folder's CMakeLists.txt (a source
# that declares a metatype that one in the batch declares goes to the next);
# then writes each program's file: the includes of all its sources, each source
# in a namespace of its own, the table of its tests and main() (cmake/test_unity.h).
function(_kl_test_make_programs)
  get_property(groups DIRECTORY PROPERTY KL_TEST_GROUPS)
  set(index 0)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(group ${groups})
    get_property(sources DIRECTORY PROPERTY KL_TEST_GROUP_SOURCES_${group})
    list(LENGTH sources count)
    math(EXPR batches "(${count} + ${KL_TEST_BATCH} - 1) / ${KL_TEST_BATCH}")
    math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
    set(programs)
    foreach(source ${sources})
      get_property(keys GLOBAL PROPERTY KL_TEST_SCAN_KEYS_${source})
      set(chosen)
      foreach(program ${programs})
        get_property(members GLOBAL PROPERTY KL_TEST_MEMBERS_${program})
        get_property(taken GLOBAL PROPERTY KL_TEST_KEYS_${program})
        list(LENGTH members filled)
        set(fits ON)
        if(filled GREATER_EQUAL size)
          set(fits OFF)
        endif()
        foreach(key ${keys})
          if(key IN_LIST taken)
            set(fits OFF)
          endif()
        endforeach()
        if(fits)
          set(chosen ${program})
          break()
        endif()
      endforeach()
      if(NOT chosen)
        string(MAKE_C_IDENTIFIER "kl_tests_${folder}_${index}" chosen)
        math(EXPR index "${index} + 1")
        list(APPEND programs ${chosen})
      endif()
      set_property(GLOBAL APPEND PROPERTY KL_TEST_MEMBERS_${chosen} ${source})
      set_property(GLOBAL APPEND PROPERTY KL_TEST_KEYS_${chosen} ${keys})
    endforeach()
    foreach(program ${programs})
      get_property(members GLOBAL PROPERTY KL_TEST_MEMBERS_${program})
      _kl_test_program(${program} ${group} "${members}")
    endforeach()
  endforeach()
endfunction()

# The merged program <program> of the tests of <sources> (of libraries <group>).
function(_kl_test_program program group sources)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}.cpp)
  set(includes)
  set(headers)
  set(libs)
  set(table)
  set(units)
  foreach(source ${sources})
    get_property(more GLOBAL PROPERTY KL_TEST_SCAN_INCLUDES_${source})
    list(APPEND includes ${more})
    get_property(more DIRECTORY PROPERTY KL_TEST_HEADERS_${group}_${source})
    list(APPEND headers ${more})
    get_property(more DIRECTORY PROPERTY KL_TEST_LIBS_${group}_${source})
    list(APPEND libs ${more})
    _kl_test_unit(${source} unit)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(APPEND units "\n#define KL_TEST_UNIT ${unit}\nnamespace ${unit} {\n#include \"${relative}\"\n} // namespace ${unit}\n#undef KL_TEST_UNIT\n")
    get_property(macros GLOBAL PROPERTY KL_TEST_SCAN_MACROS_${source})
    foreach(macro ${macros})
      string(APPEND units "#undef ${macro}\n")
    endforeach()
    get_property(names DIRECTORY PROPERTY KL_TEST_NAMES_${group}_${source})
    foreach(name ${names})
      string(APPEND table "    {\"${name}\", &${unit}::klTestMain},\n")
      set(link ${_kl_test_bin}/${name})
      add_custom_command(OUTPUT ${link}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${link}
        COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:${program}> ${link}
        DEPENDS ${program}
        COMMENT "" VERBATIM)
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES includes)
  list(REMOVE_DUPLICATES headers)
  set(content "// Generated (cmake/KlTesting.cmake): the test sources of ${program}, each in a namespace of its own.\n")
  foreach(include ${includes})
    string(APPEND content "#include ${include}\n")
  endforeach()
  string(APPEND content "#include \"cmake/test_unity.h\"\n${units}")
  string(APPEND content "\nstatic const KlTestEntry klTests[] = {\n${table}};\n")
  string(APPEND content "\nint main(int argc, char *argv[])\n{\n    return klRunTest(klTests, sizeof klTests / sizeof *klTests, argc, argv);\n}\n")
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
  add_executable(${program} ${file} ${headers})
  target_link_libraries(${program} PRIVATE KelpaLumoCore Qt5::Test kl_test_code ${libs})
  target_precompile_headers(${program} REUSE_FROM kl_test_pch)
  # A source is no main file here: GCC would take its classes that hold members
  # of its anonymous namespace for a header's.
  target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set_target_properties(${program} PROPERTIES KL_TEST_SOURCES "${sources}")
endfunction()

function(_kl_test_unit source out)
  get_filename_component(base ${source} NAME_WE)
  string(MAKE_C_IDENTIFIER "kl_test_${base}" unit)
  set(${out} ${unit} PARENT_SCOPE)
endfunction()
