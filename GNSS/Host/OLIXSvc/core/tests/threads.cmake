olix_add_test(core_threads_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordQueueTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ThreadedClassTest.cpp
  LIBS olix_core
  CONCURRENCY)

olix_add_test(copy_ring_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CopyRingTest.cpp
  LIBS olix_core
  CONCURRENCY)
