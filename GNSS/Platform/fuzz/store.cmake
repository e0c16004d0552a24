# Raw requests to the persistent store: whatever they say, nothing outside the store's folder changes.
olix_add_fuzzer(fuzz_persistent_store
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PersistentStoreFuzz.cpp
  LIBS olix_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/store
  MAX_LEN 65540) # one request at its largest: two sizes and 65535 input bytes
