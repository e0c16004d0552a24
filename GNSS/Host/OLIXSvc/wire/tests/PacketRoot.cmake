olix_add_test(wire_packet_root_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PacketRootTest.cpp
  LIBS olix_wire)
olix_add_test(wire_packet_take_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PacketTakeTest.cpp
  LIBS olix_wire
  CONCURRENCY)
