olix_add_test(module_packet_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ModulePacketClassTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModulePacketCodecTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SatelliteNamesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FixPacketsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MeasurementPacketTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NavigationPacketsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlatformPacketsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuotedOffsetsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PayloadBytes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests/ReferenceDecoder.cpp
  LIBS olix_module_protocol)
if(TARGET module_packet_tests)
  target_include_directories(module_packet_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests)
endif()
