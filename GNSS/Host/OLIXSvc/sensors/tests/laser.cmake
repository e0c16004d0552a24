# The rangefinder host: its frames and packets, and its state machine against the virtual rangefinder.
olix_add_test(sensors_laser_host_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LaserHostPacketTest.cpp
  LIBS olix_sensors olix_devices)
# Its clients are made through libSenslink, loaded by name as an application loads it.
olix_add_test(sensors_laser_host_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LaserHostStateTest.cpp
  LIBS olix_sensors olix_devices senslink_testsupport
  CONCURRENCY)
if(TARGET sensors_laser_host_thread_tests)
  senslink_finds_library(sensors_laser_host_thread_tests)
endif()
