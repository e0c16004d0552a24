# ".dat" records: frame, body codecs, pool, and the file read back by a reader of its own.
olix_add_test(recording_dat_record_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DatRecordTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DatGoldenRecords.cpp
  LIBS olix_recording)
if(TARGET recording_dat_record_tests)
  target_include_directories(recording_dat_record_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../core/tests)
endif()
