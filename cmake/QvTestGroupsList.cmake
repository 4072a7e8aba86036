# Run by CTest (from the include file qv_test_groups writes) to turn a
# GoogleTest executable's list of cases into one CTest test a group of cases.
# In: QV_GROUP_TARGET, QV_GROUP_EXE, QV_GROUP_OUT, QV_GROUP_DIR,
# QV_GROUP_RESULTS, QV_GROUP_LAUNCHER, QV_GROUP_LABELS, QV_GROUP_TIMEOUT,
# QV_GROUP_CASES (see QvTestGroups.cmake).
execute_process(
  COMMAND "${QV_GROUP_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${QV_GROUP_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE _listing
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${QV_GROUP_EXE} --gtest_list_tests failed (${_result}):\n${_listing}")
endif()

set(_script "")
set(_suite "")
set(_cases "")

# Writes the tests of the suite read so far: the whole suite as one test, or
# groups of at most QV_GROUP_CASES named cases.
macro(_qv_flush_suite)
  list(LENGTH _cases _count)
  if(_count GREATER 0)
    if(_count LESS_EQUAL QV_GROUP_CASES)
      _qv_add_group("${QV_GROUP_TARGET}:${_suite}" "${_suite}.*")
    else()
      set(_part 1)
      set(_filter "")
      set(_in 0)
      foreach(_case IN LISTS _cases)
        string(APPEND _filter "${_suite}.${_case}:")
        math(EXPR _in "${_in} + 1")
        if(_in EQUAL QV_GROUP_CASES)
          _qv_add_group("${QV_GROUP_TARGET}:${_suite}#${_part}" "${_filter}")
          math(EXPR _part "${_part} + 1")
          set(_filter "")
          set(_in 0)
        endif()
      endforeach()
      if(_in GREATER 0)
        _qv_add_group("${QV_GROUP_TARGET}:${_suite}#${_part}" "${_filter}")
      endif()
    endif()
  endif()
  set(_cases "")
endmacro()

macro(_qv_add_group name filter)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" _file "${name}")
  set(_cmd "")
  foreach(_arg IN LISTS QV_GROUP_LAUNCHER)
    if(_arg)
      string(APPEND _cmd " [==[${_arg}]==]")
    endif()
  endforeach()
  string(APPEND _script
    "add_test([==[${name}]==]${_cmd} [==[${QV_GROUP_RESULTS}/${_file}.json]==] "
    "[==[${QV_GROUP_EXE}]==] [==[${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${QV_GROUP_DIR}]==] "
    "LABELS [==[${QV_GROUP_LABELS}]==] TIMEOUT ${QV_GROUP_TIMEOUT})\n")
endmacro()

string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(_next "${CMAKE_MATCH_1}")
    _qv_flush_suite()
    set(_suite "${_next}")
  elseif(_line MATCHES "^  ([^ ]+)")
    set(_case "${CMAKE_MATCH_1}")
    # Disabled cases stay out of the run, as GoogleTest leaves them out.
    if(NOT _suite MATCHES "^DISABLED_" AND NOT _case MATCHES "^DISABLED_")
      list(APPEND _cases "${_case}")
    endif()
  endif()
endforeach()
_qv_flush_suite()
file(WRITE "${QV_GROUP_OUT}" "${_script}")
