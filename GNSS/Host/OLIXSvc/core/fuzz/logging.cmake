# Fuzz targets of the configuration reader and the binary record reader.
olix_add_fuzzer(config_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigFuzz.cpp
  LIBS olix_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/config
  MAX_LEN 16384) # every item with its longest value and comments

olix_add_fuzzer(binary_record_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BinaryRecordFuzz.cpp
  LIBS olix_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/binary
  MAX_LEN 8192) # a record: 4-byte header, 4096 data bytes and the checksum
