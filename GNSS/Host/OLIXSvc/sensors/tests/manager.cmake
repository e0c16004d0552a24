# The sensor manager and its calibration engine.
olix_add_test(sensors_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorManagerTest.cpp
  LIBS olix_sensors olix_devices)
olix_add_test(sensors_manager_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorManagerConcurrencyTest.cpp
  LIBS olix_sensors olix_devices
  CONCURRENCY)
