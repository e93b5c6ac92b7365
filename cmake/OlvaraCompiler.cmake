# Warnings, sanitizers and ccache for every target of the project.

# Paths under the source tree reach ccache relative to the build folder, and the working folder is left out
# of the key, so that a clone in another folder (a CI run's clean clone, a second work tree) takes the
# objects an earlier build left in the shared cache. Debug information then names the folder of the build
# that made the object; gdb is pointed at the sources with `directory`. A size the caller set wins.
find_program(OLVARA_CCACHE ccache)
if(OLVARA_CCACHE)
  set(OLVARA_CCACHE_SIZE 30G CACHE STRING "Size of the shared ccache (ccache's max_size)")
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1)
  if(NOT DEFINED ENV{CCACHE_MAXSIZE})
    list(APPEND launcher CCACHE_MAXSIZE=${OLVARA_CCACHE_SIZE})
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher} ${OLVARA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} ${OLVARA_CCACHE})
endif()

# lld links the large test programs several times faster than the default linker, which is most of an
# incremental build and of CI on two cores.
find_program(OLVARA_LLD ld.lld)
if(OLVARA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra)

# The checked builds keep line tables only: a report needs functions, files and lines, and full debug
# information made each test program half a gigabyte, most of the build's disk and link time.
# The linker also compresses them: the test programs together filled a disk a clean build shares with others.
if(OLVARA_SANITIZE OR OLVARA_TSAN OR OLVARA_FUZZ)
  add_compile_options(-g1)
  if(OLVARA_LLD)
    add_link_options(-Wl,--compress-debug-sections=zlib)
  endif()
endif()
if(OLVARA_WERROR)
  add_compile_options(-Werror)
endif()

if(OLVARA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # Every checked program links the whole program statically, and the sanitizers' tables are pointers: as a
  # position-independent program each needs a run-time relocation, a third of every test program's size (some
  # 10 GB over a checked build). These programs only run the tests, so they need no address randomisation.
  add_link_options(-fsanitize=address,undefined -no-pie)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12's flow analysis under the sanitizers reports uninitialised reads inside the standard library
    # (std::function, std::regex) that do not happen.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# In the checked builds the test and benchmark programs' own code is built unoptimised: the sanitizers check it
# as well, it builds in well under half the time, and the libraries it calls keep the build type's optimisation.
# Their folders add `OLVARA_PROGRAM_OPTIMIZATION` to their options.
set(OLVARA_PROGRAM_OPTIMIZATION "")
if(OLVARA_SANITIZE)
  set(OLVARA_PROGRAM_OPTIMIZATION -O0)
endif()

if(OLVARA_TSAN)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OLVARA_TSAN needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(OLVARA_SANITIZE)
    message(FATAL_ERROR "OLVARA_TSAN and OLVARA_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(OLVARA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OLVARA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage for the fuzzers reaches into the libraries they call.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
