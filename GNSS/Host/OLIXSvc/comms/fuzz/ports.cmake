# Fuzz target of the port configuration reader.
olix_add_fuzzer(port_config_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortConfigFuzz.cpp
  LIBS olix_comms
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/portconfig
  MAX_LEN 16384) # eight port lines with their longest values and comments
