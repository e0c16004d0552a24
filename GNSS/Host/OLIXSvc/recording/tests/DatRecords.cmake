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

# The service run by its host program with the automatic ".dat" file on, also killed mid-run.
olix_add_test(recording_dat_service_run_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DatServiceRunTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DatGoldenRecords.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
  LIBS olix_recording olix_platform)
if(TARGET recording_dat_service_run_tests)
  target_compile_definitions(recording_dat_service_run_tests PRIVATE
    RXLAUNCH="$<TARGET_FILE:Rxlaunch>" SERVICE_LIBRARY="$<TARGET_FILE:OLIXSvc>"
    DAT_READER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/dat_reader.py" OLIX_DAT_TOOL="$<TARGET_FILE:olix-dat>")
  add_dependencies(recording_dat_service_run_tests Rxlaunch OLIXSvc olix-dat)
endif()

# A recording that meets a full disk mid-record, read back by the listing tool.
olix_add_test(recording_dat_write_failure_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DatWriteFailureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DatGoldenRecords.cpp
  LIBS olix_recording)
if(TARGET recording_dat_write_failure_tests)
  target_compile_definitions(recording_dat_write_failure_tests PRIVATE OLIX_DAT_TOOL="$<TARGET_FILE:olix-dat>")
  add_dependencies(recording_dat_write_failure_tests olix-dat)
endif()
