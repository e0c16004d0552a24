# The calibration store and the calibration registry values.
olix_add_test(sensors_calibration_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CalibrationStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CalibrationRegistryTest.cpp
  LIBS olix_sensors olix_devices)
