olix_add_test(devices_sky_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkyGeometryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SkyScenarioTest.cpp
  LIBS olix_devices)
