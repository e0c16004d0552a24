# The time base: GPS week time arithmetic, the stopwatch, leap seconds and the platform clock setting.
olix_add_test(core_timebase_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GPSWeekTimeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimeBaseTest.cpp
  LIBS olix_core)
