olix_add_test(signal_codes_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SignalCodesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChangeCountersTest.cpp
  LIBS olix_recording)
