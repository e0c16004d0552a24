# ".dat" records: frame, body codecs, pool, and the file read back by a reader of its own.
# The tests of whole records check them against the same golden ones.
set(OLIX_DAT_GOLDEN_RECORDS ${CMAKE_CURRENT_LIST_DIR}/DatGoldenRecords.cpp)

olix_add_test(recording_dat_record_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatRecordTest.cpp ${OLIX_DAT_GOLDEN_RECORDS}
  LIBS olix_recording
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../../core/tests)

olix_add_test(recording_dat_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatFileReadBackTest.cpp ${OLIX_DAT_GOLDEN_RECORDS}
  LIBS olix_recording
  DEFINITIONS DAT_READER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/dat_reader.py")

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
    ${OLIX_DAT_GOLDEN_RECORDS}
    ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
  LIBS olix_recording olix_platform
  DEFINITIONS
    RXLAUNCH="$<TARGET_FILE:Rxlaunch>" SERVICE_LIBRARY="$<TARGET_FILE:OLIXSvc>"
    DAT_READER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/dat_reader.py" OLIX_DAT_TOOL="$<TARGET_FILE:olix-dat>"
  DEPENDS Rxlaunch OLIXSvc olix-dat)

# A recording that meets a full disk mid-record, read back by the listing tool.
olix_add_test(recording_dat_write_failure_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatWriteFailureTest.cpp ${OLIX_DAT_GOLDEN_RECORDS}
  LIBS olix_recording
  DEFINITIONS OLIX_DAT_TOOL="$<TARGET_FILE:olix-dat>"
  DEPENDS olix-dat)
