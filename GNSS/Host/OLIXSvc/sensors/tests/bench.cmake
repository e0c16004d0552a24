# Sensor samples per second from the board's port to a client process of libSenslink.
olix_add_bench(sensors_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/sensors/SensorPathBench.cpp ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
  LIBS olix_sensors olix_devices olix_testsupport)
if(TARGET sensors_bench)
  # The service's loader finds libSenslink.so by name, beside the bench's own run path.
  set_target_properties(sensors_bench PROPERTIES BUILD_RPATH ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  target_link_options(sensors_bench PRIVATE -Wl,--disable-new-dtags)
  target_compile_definitions(sensors_bench PRIVATE SENSLINK_PEER="$<TARGET_FILE:senslink_peer>")
  add_dependencies(sensors_bench senslink_peer Senslink)
endif()
