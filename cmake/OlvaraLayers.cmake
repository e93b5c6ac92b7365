# Checked when the build is configured: the area libraries keep the layering that the tree shows.
#   - a platform area (QuarrowPlatform*) never reaches QuarrowKit;
#   - no library reaches Qt;
#   - no area reaches itself through others (no cycles).
# "Reaches" follows every link, public and private, through the whole chain.

function(olvara_link_closure out target)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(olvara_check_layers)
  get_property(libraries GLOBAL PROPERTY OLVARA_LIBRARIES)
  set(problems "")
  foreach(library IN LISTS libraries)
    olvara_link_closure(reached ${library})
    foreach(other IN LISTS reached)
      if(library MATCHES "^QuarrowPlatform" AND other MATCHES "^QuarrowKit")
        list(APPEND problems "${library} is a platform layer and links ${other}")
      endif()
      if(other MATCHES "^Qt[0-9]*::")
        list(APPEND problems "${library} is a library and links ${other}")
      endif()
      if(other STREQUAL library)
        list(APPEND problems "${library} links itself through a cycle")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The libraries break their layering:\n  ${text}")
  endif()
endfunction()

# The project headers that `file` includes, as paths relative to Sources/ or Tests/: each resolved the way
# the compiler does (beside the including file first, then from the include roots).
function(olvara_included_headers out file)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(here ${file} DIRECTORY)
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
    if(EXISTS ${here}/${name})
      get_filename_component(path ${here}/${name} ABSOLUTE)
      list(APPEND found ${path})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/Sources/${name})
      list(APPEND found ${PROJECT_SOURCE_DIR}/Sources/${name})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/Tests/${name})
      list(APPEND found ${PROJECT_SOURCE_DIR}/Tests/${name})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Checked when the build is configured: a folder holds one library and every header under Sources/ belongs
# to one; a library's files include only headers of that library or of one it links, and a test program's
# files (with the test headers they include) only headers of the libraries it links.
function(olvara_check_includes)
  get_property(libraries GLOBAL PROPERTY OLVARA_LIBRARIES)
  get_property(programs GLOBAL PROPERTY OLVARA_TEST_PROGRAMS)
  set(problems "")
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} SOURCE_DIR)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(DEFINED owner_${key})
      list(APPEND problems "${folder} holds two libraries: ${owner_${key}} and ${library}")
    endif()
    set(owner_${key} ${library})
  endforeach()

  file(GLOB_RECURSE headers ${PROJECT_SOURCE_DIR}/Sources/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(folder ${header} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED owner_${key})
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
      list(APPEND problems "${name} belongs to no library")
    endif()
  endforeach()

  foreach(target IN LISTS libraries programs)
    olvara_link_closure(reached ${target})
    list(APPEND reached ${target})
    get_target_property(folder ${target} SOURCE_DIR)
    if(target IN_LIST libraries)
      file(GLOB files ${folder}/*.h ${folder}/*.cpp)
    else()
      get_target_property(sources ${target} SOURCES)
      set(files "")
      foreach(source IN LISTS sources)
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${folder})
        list(APPEND files ${source})
      endforeach()
    endif()
    # A test program's own headers under Tests/ are followed; headers under Sources/ are checked.
    set(pending ${files})
    set(visited "")
    while(pending)
      list(POP_FRONT pending file)
      if(file IN_LIST visited)
        continue()
      endif()
      list(APPEND visited ${file})
      olvara_included_headers(included ${file})
      foreach(header IN LISTS included)
        if(header MATCHES "^${PROJECT_SOURCE_DIR}/Sources/")
          get_filename_component(home ${header} DIRECTORY)
          string(MAKE_C_IDENTIFIER "${home}" key)
          if(DEFINED owner_${key} AND NOT owner_${key} IN_LIST reached)
            file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
            file(RELATIVE_PATH wanted ${PROJECT_SOURCE_DIR}/Sources ${header})
            list(APPEND problems "${name} includes ${wanted} of ${owner_${key}}, which ${target} does not link")
          endif()
        elseif(NOT target IN_LIST libraries)
          list(APPEND pending ${header})
        endif()
      endforeach()
    endwhile()
  endforeach()

  if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Headers are included across the layering:\n  ${text}")
  endif()
endfunction()

# Checked when the build is configured: the application's folders stand in one order, each file including only
# its own folder's headers and those of the folders before it, and a model file (outside a `Views/` folder) no
# view's header. The order is total, the feature folders included: a feature folder may include those listed
# before it and none after it (CompareWorkspace shows the overlay inspector; Inspectors never includes
# CompareWorkspace).
#   Support → ApplicationModel → Export (the export sheet the workspaces share) → ProjectFiles → Inspectors →
#   ActivitiesWorkspace → EngineWorkspace → CompareWorkspace → PublishWorkspace → RideEditor →
#   TimelineWorkspace (its clip trimmer is the ride editor's trim strip) → Shell → Automation → Main.cpp
# A folder that this order does not name fails, so that a new one takes its place in it first.
set(OLVARA_APP_LAYERS
  "Support"
  "ApplicationModel"
  "Export"
  "ProjectFiles"
  "Inspectors"
  "ActivitiesWorkspace"
  "EngineWorkspace"
  "CompareWorkspace"
  "PublishWorkspace"
  "RideEditor"
  "TimelineWorkspace"
  "Shell"
  "Automation")

# The folder's place in OLVARA_APP_LAYERS, from 0; empty for a folder it does not name.
function(olvara_app_layer out folder)
  list(FIND OLVARA_APP_LAYERS "${folder}" rank)
  if(rank EQUAL -1)
    set(rank "")
  endif()
  set(${out} "${rank}" PARENT_SCOPE)
endfunction()

function(olvara_check_app_layers app)
  file(GLOB_RECURSE files RELATIVE ${app} ${app}/*.h ${app}/*.cpp)
  set(problems "")
  foreach(file IN LISTS files)
    if(file MATCHES "^Resources/")
      continue()
    endif()
    if(file MATCHES "/")
      string(REGEX REPLACE "/.*$" "" folder "${file}")
      olvara_app_layer(rank ${folder})
      if(rank STREQUAL "")
        list(APPEND problems "${file}: the folder ${folder} has no place in the application's layers")
        continue()
      endif()
    else()
      set(folder "")
      list(LENGTH OLVARA_APP_LAYERS rank)
    endif()
    # Main.cpp makes the windows, so it stands with the views.
    set(view FALSE)
    if(file MATCHES "/Views/" OR folder STREQUAL "")
      set(view TRUE)
    endif()
    file(STRINGS ${app}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
      string(REGEX REPLACE "/.*$" "" other "${name}")
      if(NOT EXISTS ${app}/${name})
        continue()  # a header of the libraries or of a third party
      endif()
      olvara_app_layer(other_rank ${other})
      if(name MATCHES "/Views/" AND NOT view)
        list(APPEND problems "${file} is model code and includes the view header ${name}")
      elseif(NOT other STREQUAL folder AND NOT other_rank LESS rank)
        list(APPEND problems "${file} includes ${name}, which is not below ${folder} in the layers")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The application's folders break their layering:\n  ${text}")
  endif()
endfunction()
