# Fuzz targets of the configuration reader and the binary record reader.
olix_add_fuzzer(config_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigFuzz.cpp
  LIBS olix_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/config)
