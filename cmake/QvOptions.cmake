# Build options, compiler launcher, warnings and sanitizers shared by every target.

option(QV_WERROR "Treat compiler warnings as errors" OFF)
set(QV_SANITIZE "" CACHE STRING
    "Sanitizers to build with: empty, 'address,undefined' or 'thread'")
option(QV_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(QV_BENCH "Build the benchmarks" ON)
# How much debug information a Debug build carries: "lines" (file and line of
# every frame, enough for a backtrace and a sanitizer report, at a fraction of
# the compile and link time), "full" (every variable and type, for a debugger
# session) or "none" (CI: a tenth less compile time and smaller objects; a
# failure it shows is looked into on a build with lines).
set(QV_DEBUG_INFO "lines" CACHE STRING "Debug information: lines, full or none")
set_property(CACHE QV_DEBUG_INFO PROPERTY STRINGS lines full none)
if(QV_DEBUG_INFO STREQUAL "lines")
  string(REPLACE "-g" "-g1" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
  string(REPLACE "-g" "-g1" CMAKE_C_FLAGS_DEBUG "${CMAKE_C_FLAGS_DEBUG}")
elseif(QV_DEBUG_INFO STREQUAL "none")
  string(REPLACE "-g" "-g0" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
  string(REPLACE "-g" "-g0" CMAKE_C_FLAGS_DEBUG "${CMAKE_C_FLAGS_DEBUG}")
elseif(NOT QV_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "QV_DEBUG_INFO is lines, full or none, not '${QV_DEBUG_INFO}'")
endif()

option(QV_PCH "Compile with the shared precompiled headers" ON)
option(QV_UNITY_TESTS "Compile each folder's test files in batches (unity build)" ON)
option(QV_UNITY_LIBS "Compile each folder's library files in batches too" ON)
set(QV_UNITY_BATCH 8 CACHE STRING "Most files a unity batch compiles together")

# mold links the large test programs many times faster than the default
# linker; the build falls back to the default where it is not installed.
find_program(QV_MOLD mold)
if(QV_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The compiler cache serves every checkout of this tree on the machine: paths
# are taken relative to the checkout (BASEDIR, NOHASHDIR), and the precompiled
# headers and the time macros do not stop a hit (SLOPPINESS). Set here, so that
# scripts/test, scripts/run, CI and a plain cmake build all get the same.
find_program(QV_CCACHE ccache)
find_program(QV_ENV env)
if(QV_CCACHE AND QV_ENV)
  set(_qv_launcher ${QV_ENV}
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${QV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_qv_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_qv_launcher})
endif()

# Every target links this interface target: include roots, warnings, sanitizers.
add_library(qv_build_options INTERFACE)
target_include_directories(qv_build_options INTERFACE
  ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/backend)
# -pthread and 64-bit file offsets everywhere: the shared precompiled headers
# and the files that use them must agree on the macros these define, and
# some libraries' flags (the toolkit's) bring them.
target_compile_options(qv_build_options INTERFACE -Wall -Wextra -pthread)
target_compile_definitions(qv_build_options INTERFACE _FILE_OFFSET_BITS=64)
target_link_options(qv_build_options INTERFACE -pthread)
if(QV_WERROR)
  target_compile_options(qv_build_options INTERFACE -Werror)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  # Checked standard containers catch out-of-range indexing in tests.
  target_compile_definitions(qv_build_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()

if(QV_SANITIZE)
  set(_qv_san -fsanitize=${QV_SANITIZE} -fno-omit-frame-pointer)
  if(QV_SANITIZE MATCHES "undefined")
    list(APPEND _qv_san -fno-sanitize-recover=undefined)
  endif()
  if(QV_SANITIZE MATCHES "thread")
    # GCC warns that it cannot instrument the fences in Boost's and the
    # standard library's headers; with -Werror that would stop the build.
    list(APPEND _qv_san -Wno-tsan)
  endif()
  target_compile_options(qv_build_options INTERFACE ${_qv_san})
  target_link_options(qv_build_options INTERFACE ${_qv_san})
endif()

if(QV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QV_FUZZ needs clang (CXX=clang++)")
  endif()
  # Libraries get coverage instrumentation; only fuzz targets link the fuzzer main.
  target_compile_options(qv_build_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
