olix_add_test(comms_interface_manager_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/InterfaceManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleFrames.cpp
  LIBS olix_comms
  CONCURRENCY)
