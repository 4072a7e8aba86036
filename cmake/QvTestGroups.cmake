# qv_test_groups: a GoogleTest executable as CTest tests, one a test suite.
#
#   qv_test_groups(<target> LABELS <labels>... [OWN_DISPLAY] [TIMEOUT <s>]
#                  [GROUP_CASES <n>])
#
# Each suite of the executable (each "Suite." line of --gtest_list_tests) runs
# as one CTest test named "<target>:<Suite>", in one process: a GUI executable
# starts the toolkit once a suite instead of once a case, which is most of a
# short GUI case's time. Suites of more than QV_TEST_GROUP_CASES cases are cut
# into groups "<target>:<Suite>#<n>" so that a long suite does not hold up a run
# on many cores (GROUP_CASES sets that number for one executable). The list is
# read when CTest starts, after the build, as gtest_discover_tests' PRE_TEST
# mode does, and again whenever the executable is newer than the list.
#
# OWN_DISPLAY runs each group on a virtual display of its own
# (scripts/with-display --own), so that GUI tests run side by side: no window of
# another test can take the focus or the pointer from one that is typing.
#
# A failing case is named in the test's output ("[  FAILED  ] Suite.Case"); to
# run a single case, give CTest the group (-R) and the case to the launcher:
#   QV_GTEST_FILTER=Suite.Case ctest --test-dir build -R 'target:Suite$'
# Every group writes GoogleTest's JSON report under <build>/test-results/, from
# which scripts/test counts the cases run.
set(QV_TEST_GROUP_CASES 25 CACHE STRING "Most GoogleTest cases one CTest test runs")

function(qv_test_groups target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "OWN_DISPLAY" "TIMEOUT;GROUP_CASES" "LABELS")
  if(NOT ARG_GROUP_CASES)
    set(ARG_GROUP_CASES ${QV_TEST_GROUP_CASES})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  set(_launcher ${PROJECT_SOURCE_DIR}/cmake/run_test_group.sh)
  set(_display "")
  if(ARG_OWN_DISPLAY)
    set(_display ${PROJECT_SOURCE_DIR}/scripts/with-display --own)
  endif()
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups")
  string(CONCAT _include
    "set(_exe \"$<TARGET_FILE:${target}>\")\n"
    "if(EXISTS \"\${_exe}\")\n"
    "  if(NOT EXISTS \"${_base}_tests.cmake\" OR\n"
    "     NOT \"${_base}_tests.cmake\" IS_NEWER_THAN \"\${_exe}\" OR\n"
    "     NOT \"${_base}_tests.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"${_base}_tests.cmake\" IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/cmake/QvTestGroupsList.cmake]==])\n"
    "    set(QV_GROUP_TARGET [==[${target}]==])\n"
    "    set(QV_GROUP_EXE \"\${_exe}\")\n"
    "    set(QV_GROUP_OUT [==[${_base}_tests.cmake]==])\n"
    "    set(QV_GROUP_DIR [==[${PROJECT_SOURCE_DIR}]==])\n"
    "    set(QV_GROUP_RESULTS [==[${PROJECT_BINARY_DIR}/test-results]==])\n"
    "    set(QV_GROUP_LAUNCHER [==[${_display};${_launcher}]==])\n"
    "    set(QV_GROUP_LABELS [==[${ARG_LABELS}]==])\n"
    "    set(QV_GROUP_TIMEOUT [==[${ARG_TIMEOUT}]==])\n"
    "    set(QV_GROUP_CASES [==[${ARG_GROUP_CASES}]==])\n"
    "    include([==[${PROJECT_SOURCE_DIR}/cmake/QvTestGroupsList.cmake]==])\n"
    "  endif()\n"
    "  include(\"${_base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${_base}_include.cmake" CONTENT "${_include}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_include.cmake")
endfunction()
