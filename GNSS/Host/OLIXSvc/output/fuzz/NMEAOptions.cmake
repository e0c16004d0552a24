# Fuzz target of the "NMEAStreamOpt" record reader.
olix_add_fuzzer(fuzz_nmea_options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAOptionsFuzz.cpp
  LIBS olix_output
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/nmea_options
  MAX_LEN 8192) # a binary record holds at most 4096 bytes; the reader takes 6144
