# Tests of the log service, the configuration file, the file objects and the file writer.
olix_add_test(config_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigTest.cpp
  LIBS olix_core
  DEFINITIONS OLIX_CORE_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")

olix_add_test(log_service_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogServiceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ErrorLogBoundsTest.cpp
  LIBS olix_core)

olix_add_test(record_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordFileTest.cpp
  LIBS olix_core
  DEFINITIONS OLIX_CORE_TEST_SCRIPTS="${CMAKE_CURRENT_LIST_DIR}")

olix_add_test(file_writer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileWriterTest.cpp
  LIBS olix_core
  CONCURRENCY)

olix_add_test(log_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogConcurrencyTest.cpp
  LIBS olix_core
  CONCURRENCY)

olix_add_test(record_file_kill_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordFileKillTest.cpp
  LIBS olix_core
  DEFINITIONS OLIX_CORE_TEST_SCRIPTS="${CMAKE_CURRENT_LIST_DIR}")

olix_add_test(seconds_field_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecondsFieldTest.cpp
  LIBS olix_core)

olix_add_test(write_failure_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WriteFailureTest.cpp
  LIBS olix_core)

olix_add_test(refusal_log_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RefusalLogTest.cpp
  LIBS olix_core)

olix_add_test(saved_contents_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SavedContentsTest.cpp
  LIBS olix_core)
