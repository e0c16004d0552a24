olix_add_fuzzer(fuzz_zemp_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZEMPRequestFuzz.cpp LIBS olix_comms
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/zemp_request
  MAX_LEN 8192) # three header bytes and a record of 6144
