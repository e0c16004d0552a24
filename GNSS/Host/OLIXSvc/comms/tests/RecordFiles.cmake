# Module-frame record files (".olx"): saving packets as frames and replaying them.
olix_add_test(comms_record_file_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OLIXRecordFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests/ReferenceDecoder.cpp
  LIBS olix_comms)
if(TARGET comms_record_file_tests)
  target_include_directories(comms_record_file_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests ${CMAKE_CURRENT_LIST_DIR}/../../core/tests)
endif()
