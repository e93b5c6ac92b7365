# Each area (a folder under a library or under Tests/) has its own CMakeLists.txt, so that a new area
# needs no edit outside its folder.
function(olvara_add_areas)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# "EngineModel" → "engine-model": program names of benchmarks and fuzzers come from their file names.
function(olvara_kebab_case out name)
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1-\\2" name "${name}")
  string(REGEX REPLACE "([A-Z])([A-Z][a-z])" "\\1-\\2" name "${name}")
  string(TOLOWER "${name}" name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()
