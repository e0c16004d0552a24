olix_add_test(devices_virtual_module_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VirtualModuleTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ModulePortTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModuleResponderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SkyModuleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VirtualSerialLineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TableSerialLinesTest.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/PtyClient.cpp
  LIBS olix_devices olix_comms
  CONCURRENCY)
