# How a GoogleTest program's cases reach CTest.
#
# By default each case is a CTest test of its own (`ctest -R 'TimeFormat\.'` runs one). With
# OLVARA_TEST_SHARDS=ON (scripts/test, CI) a program runs in a few shards instead, each one process over
# every n-th case (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX): starting a sanitized program
# that links Qt costs about a second, more than most of its cases, and on two cores the suite spent most
# of its time starting processes. The shards of one program still run side by side.
option(OLVARA_TEST_SHARDS "Run each test program in a few shards instead of one process per case" OFF)

# About this many cases to a shard, and at most this many shards to a program.
set(OLVARA_CASES_PER_SHARD 12)
set(OLVARA_MAX_SHARDS 8)

# olvara_register_gtest(<program> [LABELS <labels>...] [ENVIRONMENT <entries>...] [TIMEOUT <seconds>]
#                       [RUN <run> SUITE <suite>])
# Called where the program is made; it looks at the program's sources when the folder has been read, so
# that files a folder adds later with target_sources are counted too. With RUN, only the cases of one suite
# are registered, as a further run of a program already registered, under names of their own
# (`<case>.<run>`, or `<program>.<run>.shard<n>`): the same cases in another ENVIRONMENT.
function(olvara_register_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;RUN;SUITE" "LABELS;ENVIRONMENT")
  if(arg_RUN AND NOT arg_SUITE)
    message(FATAL_ERROR "olvara_register_gtest(${name} RUN ${arg_RUN}) names no SUITE")
  endif()
  if(NOT OLVARA_TEST_SHARDS)
    set(properties LABELS "${arg_LABELS}")
    if(arg_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    if(arg_TIMEOUT)
      list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    endif()
    set(run "")
    if(arg_RUN)
      set(run TEST_FILTER "${arg_SUITE}.*" TEST_SUFFIX ".${arg_RUN}")
    endif()
    gtest_discover_tests(${name} ${run} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
    return()
  endif()
  # Deferred arguments are read when the call runs: bracket them so that they keep today's values.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL olvara_register_gtest_shards [[${name}]] [[${arg_LABELS}]]
                                           [[${arg_ENVIRONMENT}]] [[${arg_TIMEOUT}]] [[${arg_RUN}]] [[${arg_SUITE}]])")
endfunction()

# A rough count of a program's cases (of one suite, when `suite` is not empty): each TEST and TEST_F once,
# each parameterised or typed test a few times. It only sets how many shards there are.
function(olvara_count_cases out name suite)
  get_target_property(sources ${name} SOURCES)
  get_target_property(folder ${name} SOURCE_DIR)
  set(of "")
  if(suite)
    set(of "${suite},")
  endif()
  set(count 0)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${folder})
    if(NOT source MATCHES "Tests\\.cpp$" OR NOT EXISTS ${source})
      continue()
    endif()
    file(STRINGS ${source} plain REGEX "^(TEST|TEST_F)\\(${of}")
    file(STRINGS ${source} expanded REGEX "^(TEST_P|TYPED_TEST|TYPED_TEST_P)\\(${of}")
    list(LENGTH plain plain)
    list(LENGTH expanded expanded)
    math(EXPR count "${count} + ${plain} + 4 * ${expanded}")
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

function(olvara_register_gtest_shards name labels environment timeout run suite)
  olvara_count_cases(count ${name} "${suite}")
  math(EXPR shards "(${count} + ${OLVARA_CASES_PER_SHARD} - 1) / ${OLVARA_CASES_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER OLVARA_MAX_SHARDS)
    set(shards ${OLVARA_MAX_SHARDS})
  endif()
  if(NOT timeout)
    # Bounds a hang; a shard of a sanitized program on two busy cores takes a few minutes at most.
    set(timeout 1200)
  endif()
  set(prefix ${name})
  set(filter "")
  if(run)
    set(prefix ${name}.${run})
    set(filter --gtest_filter=${suite}.*)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${prefix}.shard${index})
    add_test(NAME ${test} COMMAND ${name} ${filter})
    set_tests_properties(${test} PROPERTIES
      LABELS "${labels}" TIMEOUT ${timeout}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};${environment}")
  endforeach()
endfunction()
