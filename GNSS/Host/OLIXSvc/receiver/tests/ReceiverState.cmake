olix_add_test(receiver_state_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateSlotsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateSatellitesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateMeasurementTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateFactsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateFixTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateFilesTest.cpp
  LIBS olix_receiver)
