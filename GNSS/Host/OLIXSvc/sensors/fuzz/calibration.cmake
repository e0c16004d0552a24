# Fuzz target of the calibration file reader. The record code stands alone, so the target builds
# from it without the rest of the service.
olix_add_fuzzer(calibration_record_fuzz
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CalibrationRecordFuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../CalibrationRecord.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/calibration
  MAX_LEN 1024) # two whole records (648 bytes) and a tail; a file's record is its first 324 bytes
if(TARGET calibration_record_fuzz)
  target_include_directories(calibration_record_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/GNSS)
endif()
