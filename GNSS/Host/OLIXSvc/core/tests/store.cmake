# Tests of the file objects and path functions on the persistent store, and of the file pool.
olix_add_test(store_file_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StoreFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilePoolTest.cpp
  LIBS olix_core)

olix_add_test(store_file_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreFileConcurrencyTest.cpp
  LIBS olix_core
  CONCURRENCY)
