olix_add_test(module_report_packet_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ConfigPacketTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DevicePayloadsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusPacketTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonitorPacketTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PayloadBytes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests/ReferenceDecoder.cpp
  LIBS olix_module_protocol)
if(TARGET module_report_packet_tests)
  target_include_directories(module_report_packet_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests)
endif()
