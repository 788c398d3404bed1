# Run by CTest when it starts (a test folder's TEST_INCLUDE_FILES): one CTest test per GoogleTest suite
# of ZARNO_SUITE_PROGRAM, named ZARNO_SUITE_PREFIX + suite, running the suite's tests in one process
# with the filter ZARNO_SUITE_FILTER appended (a negative part, "-..."), labelled ZARNO_SUITE_LABEL.
execute_process(COMMAND "${ZARNO_SUITE_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # A program that cannot list its tests shows up as one failing test instead of none.
  add_test("${ZARNO_SUITE_PREFIX}list_tests" "${ZARNO_SUITE_PROGRAM}" --gtest_list_tests)
  set_tests_properties("${ZARNO_SUITE_PREFIX}list_tests" PROPERTIES LABELS "${ZARNO_SUITE_LABEL}")
  return()
endif()
# Parameter comments ("# GetParam() = ...") can hold anything, list separators included.
string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.[ ]*$")
    set(name "${ZARNO_SUITE_PREFIX}${CMAKE_MATCH_1}")
    add_test("${name}" "${ZARNO_SUITE_PROGRAM}" "--gtest_filter=${CMAKE_MATCH_1}.*${ZARNO_SUITE_FILTER}")
    set_tests_properties("${name}" PROPERTIES LABELS "${ZARNO_SUITE_LABEL}" TIMEOUT 600)
  endif()
endforeach()
