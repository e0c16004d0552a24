# Ports: the serial port, board channels, file ports, endpoints and the port configuration.
olix_add_test(comms_port_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SerialHandlerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WriteListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PtyClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PortTestSupport.cpp
  LIBS olix_comms olix_devices
  CONCURRENCY)

olix_add_test(comms_board_port_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/VQMPortTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PtyClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PortTestSupport.cpp
  LIBS olix_comms olix_devices
  CONCURRENCY)

olix_add_test(comms_port_config_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortConfigurationTest.cpp
  LIBS olix_comms)

olix_add_test(comms_endpoint_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CommPortTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModuleLineSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PtyClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PortTestSupport.cpp
  LIBS olix_comms olix_devices
  CONCURRENCY)
