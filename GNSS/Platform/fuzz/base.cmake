# Fuzz targets of the platform layer's input readers.
olix_add_fuzzer(fuzz_registry_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryFileFuzz.cpp
  LIBS olix_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/registry)
olix_add_fuzzer(fuzz_path_mapper
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PathMapperFuzz.cpp
  LIBS olix_platform
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/paths)
