# A record is below 5120 bytes and a decoder looks at 6144; the input is a file of records, so the
# limit leaves room for a record of any length after others.
olix_add_fuzzer(fuzz_dat_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatRecordFuzz.cpp LIBS olix_recording
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/dat_records MAX_LEN 16384)
