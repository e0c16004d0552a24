# The fix manager's thread on the manual clock: selection by mode, epochs and time-outs at each
# measurement rate, the perturbation, the output pool and bad input.
olix_add_test(receiver_fix_manager_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FixManagerSelectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FixManagerOutputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FixManagerRateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FixEdgesTest.cpp
  LIBS olix_receiver
  CONCURRENCY)
