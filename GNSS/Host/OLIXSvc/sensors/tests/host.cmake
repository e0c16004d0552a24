# The sensor host base: framing, commands and acknowledgements, power states; its thread's events and
# the subscriber counts of the shared section it follows.
olix_add_test(sensors_host_base_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorHostBaseTest.cpp
  LIBS olix_sensors)
olix_add_test(sensors_host_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorHostThreadTest.cpp
  LIBS olix_sensors senslink_testsupport
  CONCURRENCY)
