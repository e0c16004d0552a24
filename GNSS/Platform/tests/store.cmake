# Tests of the persistent store behind the OEM kernel I/O control 0x88892084.
olix_add_test(platform_store_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PersistentStoreTest.cpp
  LIBS olix_platform)
