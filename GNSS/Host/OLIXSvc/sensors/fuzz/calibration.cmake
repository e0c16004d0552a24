# Fuzz target of the calibration file reader.
olix_add_fuzzer(calibration_record_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CalibrationRecordFuzz.cpp
  LIBS olix_sensors
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/calibration
  MAX_LEN 1024) # two whole records (648 bytes) and a tail; a file's record is its first 324 bytes
