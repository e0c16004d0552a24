olix_add_test(module_packet_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ModulePacketClassTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModulePacketCodecTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SatelliteNamesTest.cpp
  LIBS olix_module_protocol)
