# The sensor board host: its frames and time stamps, the board's tables, and its state machine
# against the virtual board.
olix_add_test(sensors_board_host_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorHostPacketTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BoardTablesTest.cpp
  LIBS olix_sensors olix_devices)
# Its clients are made through libSenslink, loaded by name as an application loads it.
olix_add_test(sensors_board_host_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorHostStateTest.cpp
  LIBS olix_sensors olix_devices senslink_testsupport
  CONCURRENCY)
if(TARGET sensors_board_host_thread_tests)
  senslink_finds_library(sensors_board_host_thread_tests)
endif()
