# The shared library KelpaLumoCore and the object libraries it is made of.
#
# Each source folder compiles into an OBJECT library of its own, kl_<folder> (made by
# the folder's first kl_sources() call), with AUTOMOC, AUTOUIC and AUTORCC on it. Its
# moc, uic and rcc step then belongs to the folder: a folder's CMakeLists.txt that
# gains a source, or a header that gains Q_OBJECT, re-runs that step on the next
# incremental build. KelpaLumoCore links every object library into itself.
#
# The object libraries compile with what KelpaLumoCore hands on to its users: its
# include folders and definitions, and every library the folders link with
# target_link_libraries(KelpaLumoCore PUBLIC ...). They get these at the end of the
# top-level CMakeLists.txt, when all folders are in, so a folder may include headers of
# a library that another folder linked, as before.
#
# The precompiled Qt headers (cmake/pch.h) are built once, in kl_pch, and every
# target uses them (REUSE_FROM kl_pch or REUSE_FROM KelpaLumoCore, which leads there).

add_library(KelpaLumoCore SHARED)
set_target_properties(KelpaLumoCore PROPERTIES DEFINE_SYMBOL "" AUTORCC_EXECUTABLE ${KL_RCC})
# An undefined symbol fails the library's own link, not a program's link later
# (but for Clang's sanitizer build: the programs bring the sanitizer run-times).
if(NOT (KL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
  target_link_options(KelpaLumoCore PRIVATE -Wl,-z,defs)
endif()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kl_pch.cpp
     CONTENT "// The target of the precompiled headers compiles nothing else.\n")
add_library(kl_pch OBJECT ${CMAKE_BINARY_DIR}/kl_pch.cpp)
set_target_properties(kl_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_precompile_headers(kl_pch PRIVATE <cmake/pch.h>)
target_precompile_headers(KelpaLumoCore REUSE_FROM kl_pch)
set_property(GLOBAL PROPERTY KL_CORE_PARTS kl_pch)

# Unity batches: with KL_UNITY on (the default), the sources of each object library are compiled
# KL_UNITY_BATCH at a time, as one file that includes them (the folder's headers and
# the precompiled ones are read once per batch instead of once per source). The
# batch files include the sources by their path in the tree ("canvas/Canvas.cpp",
# found through the tree's include folder), so they read the same in every clone
# and the compiler cache serves a clone in another folder. A source that cannot
# share a file with the others (its own macros, file-level using) is left out with
# set_source_files_properties(<source> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON);
# kl_sources_glib() sources always are. Names with internal linkage (anonymous
# namespaces, static functions and constants) must differ within a folder.
# A changed source recompiles its batch: with 16 sources a batch takes about twice
# as long as with 8 (still seconds), and the cold compile 13 % less.
option(KL_UNITY "Compile the core library's sources in unity batches" ON)
set(KL_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

# The object library of the calling folder, made on first use; its name goes to <out>.
function(kl_folder_library out)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "kl_${folder}" lib)
  if(NOT TARGET ${lib})
    add_library(${lib} OBJECT)
    set_target_properties(${lib} PROPERTIES AUTORCC_EXECUTABLE ${KL_RCC})
    target_precompile_headers(${lib} REUSE_FROM kl_pch)
    target_link_libraries(KelpaLumoCore PRIVATE ${lib})
    set_property(GLOBAL APPEND PROPERTY KL_CORE_PARTS ${lib})
    if(KL_UNITY)
      # (a deferred call reads its arguments when it runs: hand over the name now)
      cmake_language(EVAL CODE "cmake_language(DEFER CALL _kl_unity_batches [[${lib}]])")
    endif()
  endif()
  set(${out} ${lib} PARENT_SCOPE)
endfunction()

# Runs at the end of the folder's CMakeLists.txt, when all its sources are in.
function(_kl_unity_batches lib)
  get_target_property(sources ${lib} SOURCES)
  set(batched)
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(ext ${path} LAST_EXT)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    file(RELATIVE_PATH in_build ${CMAKE_BINARY_DIR} ${path})
    if(NOT ext MATCHES "^\\.(cpp|cc|cxx)$" OR relative MATCHES "^\\.\\./" OR NOT in_build MATCHES "^\\.\\./")
      continue()
    endif()
    set(skip OFF)
    foreach(property SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS HEADER_FILE_ONLY GENERATED)
      get_source_file_property(value ${path} ${property})
      if(value)
        set(skip ON)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND batched ${relative})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(index 0)
  set(content "")
  set(in_batch 0)
  set(batch_files)
  foreach(relative ${batched})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL KL_UNITY_BATCH)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${lib}_unity/unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: a unity batch of ${lib}.\n${content}" @ONLY)
      list(APPEND batch_files ${file})
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${lib}_unity/unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: a unity batch of ${lib}.\n${content}" @ONLY)
    list(APPEND batch_files ${file})
  endif()
  list(TRANSFORM batched PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${lib} PRIVATE ${batch_files})
endfunction()

# Adds sources (paths relative to the calling folder, or absolute) to the folder's
# object library.
function(kl_sources)
  if(NOT ARGN)
    return()
  endif()
  kl_folder_library(lib)
  foreach(src ${ARGN})
    target_sources(${lib} PRIVATE ${src})
  endforeach()
endfunction()

# Adds sources that include GStreamer/GLib headers. They are compiled without the
# precompiled Qt headers, so that the GLib headers come before Qt's "signals" macro.
function(kl_sources_glib)
  if(NOT ARGN)
    return()
  endif()
  kl_folder_library(lib)
  foreach(src ${ARGN})
    target_sources(${lib} PRIVATE ${src})
    set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# Hands KelpaLumoCore's usage requirements and build-order dependencies (such as
# generated headers) to kl_pch and every object library. Runs once, at the end of
# the top-level CMakeLists.txt.
function(kl_finish_core_parts)
  get_property(parts GLOBAL PROPERTY KL_CORE_PARTS)
  foreach(property LINK_LIBRARIES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(${property} KelpaLumoCore INTERFACE_${property})
  endforeach()
  get_target_property(dependencies KelpaLumoCore MANUALLY_ADDED_DEPENDENCIES)
  if(dependencies)
    list(REMOVE_ITEM dependencies ${parts})
  endif()
  foreach(part ${parts})
    if(LINK_LIBRARIES)
      target_link_libraries(${part} PRIVATE ${LINK_LIBRARIES})
    endif()
    if(INCLUDE_DIRECTORIES)
      target_include_directories(${part} PRIVATE ${INCLUDE_DIRECTORIES})
    endif()
    if(COMPILE_DEFINITIONS)
      target_compile_definitions(${part} PRIVATE ${COMPILE_DEFINITIONS})
    endif()
    if(COMPILE_OPTIONS)
      target_compile_options(${part} PRIVATE ${COMPILE_OPTIONS})
    endif()
    if(dependencies)
      add_dependencies(${part} ${dependencies})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kl_finish_core_parts)
