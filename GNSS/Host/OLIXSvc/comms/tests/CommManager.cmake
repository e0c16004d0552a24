olix_add_test(comms_comm_manager_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CommManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestEndpoints.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleFrames.cpp
  LIBS olix_comms
  CONCURRENCY)
olix_add_test(comms_port_options_file_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PortOptionsFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestEndpoints.cpp
  LIBS olix_comms)
olix_add_test(comms_comm_manager_concurrency_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CommManagerConcurrencyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestEndpoints.cpp
  LIBS olix_comms
  CONCURRENCY)
