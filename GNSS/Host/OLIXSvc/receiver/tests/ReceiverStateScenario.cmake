# The state store fed the virtual module's tracking scenario and RTK fixes through the frame reader
# and the module-packet pool.
olix_add_test(receiver_state_scenario_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateScenarioTest.cpp
  LIBS olix_receiver olix_devices)
