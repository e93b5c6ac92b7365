# Each area (a folder under a library or under Tests/) has its own CMakeLists.txt, so that a new area
# needs no edit outside its folder. An area may hold areas of its own (a subsystem's part that sits higher
# in the layering than the rest of it).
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

# olvara_library(<target> SOURCES <files>... [PUBLIC <libraries>...] [PRIVATE <libraries>...])
#
# One static library per area, named after its library and folder (QuarrowPlatformMedia,
# QuarrowKitTelemetry). PUBLIC lists what the area's headers expose; a third-party library that only the
# area's sources use stays PRIVATE, so it never leaks into the areas above. The umbrella targets
# QuarrowPlatform and QuarrowKit gather every area of their library.
function(olvara_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Sources)
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY OLVARA_LIBRARIES ${name})
endfunction()

# The umbrella target `name`: an interface library over every area library whose name starts with it.
function(olvara_umbrella name)
  get_property(libraries GLOBAL PROPERTY OLVARA_LIBRARIES)
  add_library(${name} INTERFACE)
  foreach(library IN LISTS libraries)
    if(library MATCHES "^${name}")
      target_link_libraries(${name} INTERFACE ${library})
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
