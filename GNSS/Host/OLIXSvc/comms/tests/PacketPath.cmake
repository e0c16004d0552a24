olix_add_test(comms_packet_manager_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PacketManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleFrames.cpp
  LIBS olix_comms)
olix_add_test(comms_zemp_request_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPRequestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleFrames.cpp
  LIBS olix_comms)
olix_add_test(comms_packet_path_concurrency_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PacketPathConcurrencyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleFrames.cpp
  LIBS olix_comms
  CONCURRENCY)
