olix_add_test(comms_packet_root_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PacketRootTest.cpp
  LIBS olix_comms)
olix_add_test(comms_packet_take_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PacketTakeTest.cpp
  LIBS olix_comms
  CONCURRENCY)
