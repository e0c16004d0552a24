# The rangefinder host: its frames and packets, and its state machine against the virtual rangefinder.
olix_add_test(sensors_laser_host_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LaserHostPacketTest.cpp
  LIBS olix_sensors olix_devices)
olix_add_test(sensors_laser_host_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LaserHostStateTest.cpp
  LIBS olix_sensors olix_devices
  CONCURRENCY)
