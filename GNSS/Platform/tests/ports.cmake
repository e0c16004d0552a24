# The serial driver over termios.
olix_add_test(platform_serial_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SerialDeviceTest.cpp
  LIBS olix_platform
  CONCURRENCY)
