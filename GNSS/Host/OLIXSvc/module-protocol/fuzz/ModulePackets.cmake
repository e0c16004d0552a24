olix_add_fuzzer(fuzz_module_packet_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModulePacketParseFuzz.cpp
  LIBS olix_module_protocol CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/module_packet_parse
  MAX_LEN 8192) # id, sub-ID and a record of 6144
