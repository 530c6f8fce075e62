# Moc for the programs of a test or benchmark folder (test programs, demos and
# showcases made with add_executable beside them, benchmarks), once the folder's
# CMakeLists.txt is read (the merged test programs of cmake/KlTesting.cmake are
# made first):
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
  if(COMMAND _kl_test_folder_finish)
    _kl_test_folder_finish()
  endif()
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
  get_target_property(members ${target} KL_TEST_SOURCES)
  if(members)
    list(APPEND sources ${members})
  endif()
  set(outputs)
  set(uic OFF)
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH in_build ${CMAKE_BINARY_DIR} ${path})
    if(NOT in_build MATCHES "^\\.\\./")
      continue()
    endif()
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
