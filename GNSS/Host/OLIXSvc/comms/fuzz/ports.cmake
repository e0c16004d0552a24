# Fuzz target of the port configuration reader.
olix_add_fuzzer(port_config_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortConfigFuzz.cpp
  LIBS olix_comms
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/portconfig)
