# Rxlaunch with the virtual sensor board and rangefinder, and client processes of libSenslink.
olix_add_test(sensors_end_to_end_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorsEndToEndTest.cpp ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
  LIBS olix_sensors olix_devices
  CONCURRENCY)
if(TARGET sensors_end_to_end_tests)
  target_compile_definitions(sensors_end_to_end_tests PRIVATE
    RXLAUNCH="$<TARGET_FILE:Rxlaunch>" SERVICE_LIBRARY="$<TARGET_FILE:OLIXSvc>"
    SENSLINK_PEER="$<TARGET_FILE:senslink_peer>" LIBRARY_FOLDER="$<TARGET_FILE_DIR:Senslink>")
  add_dependencies(sensors_end_to_end_tests Rxlaunch OLIXSvc senslink_peer Senslink)
endif()
