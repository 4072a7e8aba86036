# qv_folder: the build of one source folder.
#
#   qv_folder(<library> [DEPS <targets>...] [TEST_DEPS <targets>...]
#             [PCH <headers>...] [GUI_TESTS] [TEST_MAIN <target>]
#             [GROUP_CASES <n>])
#
# Every *.cpp of the folder goes into the static library <library>, except
#   *_test.cpp and *_fixture.cpp  -> the folder's one test executable <library>_test
#   *_fuzz.cpp                    -> one libFuzzer target each (only with QV_FUZZ)
#   main.cpp                      -> left to the folder's own add_executable
# PCH <wx/wxprec.h> adds wxWidgets' common headers to the precompiled header
# of the folder's files (see _qv_precompile).
# A folder without library sources still gets an INTERFACE target, so that
# dependants can name it. Tests run from the checkout root, so that
# etc/qv_protocol.logconfig is found as every main expects; tests must write
# only into temporary folders. The cases run a suite a process
# (qv_test_groups). GUI_TESTS labels the tests "gui" and runs each group on a
# virtual display of its own. GROUP_CASES: the most cases a test process runs
# (QV_TEST_GROUP_CASES by default), fewer where each case starts the program.
# TEST_MAIN replaces the test main (which sets up the protocol library's
# logging) for folders that must not link the protocol library.
# Every folder's files are compiled with a precompiled header, one of four
# the whole build shares (each copy is about 100-200 MB and half a minute of a
# compiler, so none is made per folder): the standard library's headers most
# files include, with wxWidgets' common headers for the folders that ask for
# <wx/wxprec.h> (WX_PRECOMP is defined for it; without it that header holds
# next to nothing) and the test framework for test programs. Parsing those
# headers was a second or more of every one of some thousand compiler runs.
# QV_PCH=OFF compiles without them (to check that each file includes what it
# uses).
set(QV_PCH_STANDARD
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
  <thread> <unordered_map> <utility> <variant> <vector>)
function(_qv_shared_pch name)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(${name} PRIVATE qv_build_options)
  set(_headers ${QV_PCH_STANDARD})
  if(name MATCHES "_wx")
    target_link_libraries(${name} PRIVATE qv::wx)
    target_compile_definitions(${name} PRIVATE WX_PRECOMP)
    list(APPEND _headers <wx/wxprec.h>)
  endif()
  if(name MATCHES "_test")
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND _headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} PRIVATE ${_headers})
endfunction()

# _qv_precompile(<target> <pch> <test>): <pch> is the folder's PCH argument
# (empty or <wx/wxprec.h>); <test> says whether the target is a test program.
function(_qv_precompile target pch test)
  # QV_FOLDER_PCH OFF: a folder whose flags differ from the rest of the build.
  if(NOT QV_PCH OR (DEFINED QV_FOLDER_PCH AND NOT QV_FOLDER_PCH))
    return()
  endif()
  set(_name qv_pch)
  if(pch STREQUAL "<wx/wxprec.h>")
    string(APPEND _name _wx)
    target_compile_definitions(${target} PRIVATE WX_PRECOMP)
  elseif(pch)
    message(FATAL_ERROR "${target}: PCH is <wx/wxprec.h> or nothing, not ${pch}")
  endif()
  if(test)
    string(APPEND _name _test)
  endif()
  _qv_shared_pch(${_name})
  target_precompile_headers(${target} REUSE_FROM ${_name})
endfunction()

# A folder's files share most of what they include (the data cache's groups,
# the toolkit's headers, the test framework, the folder's own headers and
# fixtures), which is most of their compile time: compiled in batches of
# QV_UNITY_BATCH files a unit, those headers are read once a batch (the
# library files of a list-view folder then take half the compiler time).
# cmake/unity_groups.py puts two files that define a helper of the same name
# into different batches; the folder is grouped anew when one of its files
# changes. A name that a file uses from a header and another file of its batch
# defines as well is an ambiguity the compiler refuses, not a silent change.
find_program(QV_PYTHON python3)
function(_qv_unity_groups target files)
  # A file kept out of the precompiled header (its headers must not meet the
  # toolkit's) is compiled alone.
  set(_batched)
  foreach(_f IN LISTS files)
    get_source_file_property(_skip ${_f} SKIP_PRECOMPILE_HEADERS)
    if(_skip)
      set_source_files_properties(${_f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      list(APPEND _batched ${_f})
    endif()
  endforeach()
  set(files ${_batched})
  execute_process(
    COMMAND ${QV_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py ${QV_UNITY_BATCH} ${files}
    OUTPUT_VARIABLE _groups RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(WARNING "unity_groups.py failed for ${target}: the test files compile one by one")
    return()
  endif()
  string(REPLACE "\n" ";" _groups "${_groups}")
  foreach(_line IN LISTS _groups)
    if(_line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP ${target}_${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test declared outside a file's anonymous namespace derives from a fixture
  # inside it; GCC warns of that for a class in an included file, which every
  # file of a batch is.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files}
    ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py)
endfunction()

function(qv_folder lib)
  cmake_parse_arguments(ARG "GUI_TESTS" "TEST_MAIN;GROUP_CASES" "DEPS;TEST_DEPS;PCH" ${ARGN})
  if(NOT ARG_TEST_MAIN)
    set(ARG_TEST_MAIN qv_test_main)
  endif()

  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_src)
  set(_tests)
  set(_fuzz)
  foreach(_f IN LISTS _all)
    get_filename_component(_n ${_f} NAME)
    if(_n MATCHES "_(test|fixture)\\.cpp$")
      list(APPEND _tests ${_f})
    elseif(_n MATCHES "_fuzz\\.cpp$")
      list(APPEND _fuzz ${_f})
    elseif(NOT _n STREQUAL "main.cpp")
      list(APPEND _src ${_f})
    endif()
  endforeach()

  if(_src)
    add_library(${lib} STATIC ${_src})
    target_link_libraries(${lib} PUBLIC qv_build_options ${ARG_DEPS})
    _qv_precompile(${lib} "${ARG_PCH}" OFF)
    if(QV_UNITY_LIBS AND QV_PYTHON)
      cmake_language(EVAL CODE
        "cmake_language(DEFER CALL _qv_unity_groups [==[${lib}]==] [==[${_src}]==])")
    endif()
  else()
    add_library(${lib} INTERFACE)
    target_link_libraries(${lib} INTERFACE qv_build_options ${ARG_DEPS})
  endif()

  if(_tests)
    add_executable(${lib}_test ${_tests})
    if(QV_UNITY_TESTS AND QV_PYTHON)
      # At the end of the folder's CMakeLists, which may still set its files'
      # properties.
      # (A deferred call reads its arguments when it runs: the values go in
      # as text.)
      cmake_language(EVAL CODE
        "cmake_language(DEFER CALL _qv_unity_groups [==[${lib}_test]==] [==[${_tests}]==])")
    endif()
    target_link_libraries(${lib}_test PRIVATE ${lib} ${ARG_TEST_DEPS} ${ARG_TEST_MAIN} qv_allocator)
    _qv_precompile(${lib}_test "${ARG_PCH}" ON)
    if(ARG_GUI_TESTS)
      # Each group of GUI cases on a display of its own: they run side by
      # side with each other and with the unit tests.
      qv_test_groups(${lib}_test LABELS gui OWN_DISPLAY GROUP_CASES ${ARG_GROUP_CASES})
    else()
      qv_test_groups(${lib}_test LABELS unit GROUP_CASES ${ARG_GROUP_CASES})
    endif()
  endif()

  if(QV_FUZZ)
    foreach(_f IN LISTS _fuzz)
      get_filename_component(_n ${_f} NAME_WE)
      add_executable(${_n} ${_f})
      target_link_libraries(${_n} PRIVATE ${lib} qv_fuzz_input)
      target_link_options(${_n} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY QV_FUZZ_TARGETS ${_n})
    endforeach()
  endif()
endfunction()

# _qv_uses_wx(<out> <targets>...): whether any of the targets links the
# toolkit, directly or through the libraries it links.
function(_qv_uses_wx out)
  set(_todo ${ARGN})
  set(_seen)
  while(_todo)
    list(POP_FRONT _todo _t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(_t STREQUAL "qv::wx")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_links ${_t} INTERFACE_LINK_LIBRARIES)
    if(_links)
      list(APPEND _todo ${_links})
    endif()
  endwhile()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# qv_bench(<name> <targets>...): a Google Benchmark program bench/<name>.cpp.
function(qv_bench name)
  if(NOT QV_BENCH)
    return()
  endif()
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark qv_build_options qv_allocator)
  # A benchmark of a window includes the toolkit's headers: it gets the
  # toolkit's precompiled header, the others the standard library's.
  _qv_uses_wx(_wx ${ARGN})
  if(_wx)
    _qv_precompile(${name} "<wx/wxprec.h>" OFF)
  else()
    _qv_precompile(${name} "" OFF)
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_BENCH_TARGETS ${name})
endfunction()
