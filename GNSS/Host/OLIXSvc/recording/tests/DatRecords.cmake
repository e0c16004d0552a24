# ".dat" records: frame, body codecs, pool, and the file read back by a reader of its own.
olix_add_test(recording_dat_record_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DatRecordTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DatGoldenRecords.cpp
  LIBS olix_recording)
if(TARGET recording_dat_record_tests)
  target_include_directories(recording_dat_record_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../core/tests)
endif()

olix_add_test(recording_dat_file_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DatFileReadBackTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DatGoldenRecords.cpp
  LIBS olix_recording)
if(TARGET recording_dat_file_tests)
  target_compile_definitions(recording_dat_file_tests PRIVATE DAT_READER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/dat_reader.py")
endif()

olix_add_test(recording_dat_conversion_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatConversionTest.cpp
  LIBS olix_recording)

olix_add_test(recording_dat_measurement_conversion_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatMeasurementConversionTest.cpp
  LIBS olix_recording)

olix_add_test(recording_dat_logger_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DatLoggerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../receiver/tests/ReceiverStateFixture.cpp
  LIBS olix_recording)
