olix_add_test(devices_board_driver_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoardDriverTest.cpp
  LIBS olix_devices
  CONCURRENCY)
