# qv_folder: the build of one source folder.
#
#   qv_folder(<library> [DEPS <targets>...] [TEST_DEPS <targets>...]
#             [PCH <headers>...] [GUI_TESTS] [TEST_MAIN <target>])
#
# Every *.cpp of the folder goes into the static library <library>, except
#   *_test.cpp and *_fixture.cpp  -> the folder's one test executable <library>_test
#   *_fuzz.cpp                    -> one libFuzzer target each (only with QV_FUZZ)
#   main.cpp                      -> left to the folder's own add_executable
# PCH <wx/wxprec.h> precompiles the whole of wxWidgets' common headers
# (WX_PRECOMP is defined for it; without it that header holds next to
# nothing). Precompile only what many files of the folder include: a heavy
# header that one file includes (Asio and Beast in the peers, behind their
# classes' own headers) gains nothing from it.
# A folder without library sources still gets an INTERFACE target, so that
# dependants can name it. Tests run from the checkout root, so that
# etc/qv_protocol.logconfig is found as every main expects; tests must write
# only into temporary folders. GUI_TESTS labels the tests "gui" (they need a
# display; scripts/test gives them a virtual one) and runs them one at a time.
# TEST_MAIN replaces the test main (which sets up the protocol library's
# logging) for folders that must not link the protocol library.
# The wxWidgets header is precompiled once, by qv_wx_pch, and every folder
# that asks for exactly it reuses that one (each copy is about 180 MB and
# half a minute of a compiler); other lists are precompiled per target.
function(_qv_precompile target pch)
  if(pch STREQUAL "<wx/wxprec.h>")
    if(NOT TARGET qv_wx_pch)
      add_library(qv_wx_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/wx_pch.cpp)
      target_link_libraries(qv_wx_pch PRIVATE qv_build_options qv::wx)
      target_precompile_headers(qv_wx_pch PRIVATE <wx/wxprec.h>)
      target_compile_definitions(qv_wx_pch PRIVATE WX_PRECOMP)
    endif()
    target_precompile_headers(${target} REUSE_FROM qv_wx_pch)
  else()
    target_precompile_headers(${target} PRIVATE ${pch})
  endif()
  if("<wx/wxprec.h>" IN_LIST pch)
    target_compile_definitions(${target} PRIVATE WX_PRECOMP)
  endif()
endfunction()

function(qv_folder lib)
  cmake_parse_arguments(ARG "GUI_TESTS" "TEST_MAIN" "DEPS;TEST_DEPS;PCH" ${ARGN})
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
    if(ARG_PCH)
      _qv_precompile(${lib} "${ARG_PCH}")
    endif()
  else()
    add_library(${lib} INTERFACE)
    target_link_libraries(${lib} INTERFACE qv_build_options ${ARG_DEPS})
  endif()

  if(_tests)
    add_executable(${lib}_test ${_tests})
    target_link_libraries(${lib}_test PRIVATE ${lib} ${ARG_TEST_DEPS} ${ARG_TEST_MAIN} qv_allocator)
    if(ARG_PCH)
      _qv_precompile(${lib}_test "${ARG_PCH}")
    endif()
    set(_labels unit)
    set(_lock)
    if(ARG_GUI_TESTS)
      set(_labels gui)
      # GUI tests share one display: one at a time, so that no window of
      # another test takes the keyboard focus or the pointer from a test that
      # is typing or clicking. Unit tests still run beside them.
      set(_lock RESOURCE_LOCK display)
    endif()
    gtest_discover_tests(${lib}_test
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${_labels}" TIMEOUT 300 ${_lock})
  endif()

  if(QV_FUZZ)
    foreach(_f IN LISTS _fuzz)
      get_filename_component(_n ${_f} NAME_WE)
      add_executable(${_n} ${_f})
      target_link_libraries(${_n} PRIVATE ${lib})
      target_link_options(${_n} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY QV_FUZZ_TARGETS ${_n})
    endforeach()
  endif()
endfunction()

# qv_bench(<name> <targets>...): a Google Benchmark program bench/<name>.cpp.
function(qv_bench name)
  if(NOT QV_BENCH)
    return()
  endif()
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark qv_build_options qv_allocator)
  set_property(GLOBAL APPEND PROPERTY QV_BENCH_TARGETS ${name})
endfunction()
