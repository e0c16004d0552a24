olix_add_test(comms_packet_path_end_to_end_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PacketPathEndToEndTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleFrames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PtyClient.cpp
  LIBS olix_comms olix_devices
  CONCURRENCY)
