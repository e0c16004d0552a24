olix_add_test(boot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FirmwareImageHeaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AisBootHostTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonitorFrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MonitorSessionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootImages.cpp ${CMAKE_CURRENT_LIST_DIR}/BootFixture.cpp
  LIBS olix_boot olix_devices
  CONCURRENCY)
