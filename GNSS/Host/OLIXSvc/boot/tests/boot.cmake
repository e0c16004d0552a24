olix_add_test(boot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FirmwareImageHeaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ModuleBootReportTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AisBootHostTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonitorFrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MonitorSessionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootResourcesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootManagerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BootManagerFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FirmwareNoticeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BootImages.cpp ${CMAKE_CURRENT_LIST_DIR}/BootFixture.cpp
  LIBS olix_boot olix_devices
  CONCURRENCY)
if(TARGET boot_tests)
  target_compile_definitions(boot_tests PRIVATE OLIX_BOOT_IMAGES="${OLIX_BOOT_IMAGE_DIR}"
    OLIX_BOOT_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
  add_dependencies(boot_tests olix_boot_images)
endif()

# The host monitor over ports that record its answers, with the real platform manager.
olix_add_test(host_monitor_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostMonitorTest.cpp
  LIBS olix_boot olix_devices)
