# Fuzz targets of the platform layer's input readers.
olix_add_fuzzer(fuzz_registry_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryFileFuzz.cpp
  LIBS olix_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/registry
  MAX_LEN 65536) # a value of 16384 bytes takes about 49000 characters as hex
olix_add_fuzzer(fuzz_path_mapper
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PathMapperFuzz.cpp
  LIBS olix_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/paths
  MAX_LEN 1024) # a path holds 259 characters
