olix_add_test(kernel_objects_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EventTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageQueueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SyncObjectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaitTest.cpp
  LIBS olix_platform
  CONCURRENCY)
