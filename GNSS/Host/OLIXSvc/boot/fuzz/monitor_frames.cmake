# Fuzz target of the boot monitor's frames as the link receives them.
olix_add_fuzzer(fuzz_monitor_frames
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MonitorFrameFuzz.cpp
  LIBS olix_boot
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/monitor_frames
  MAX_LEN 20000) # one identifier byte, then the longest frame (16399 payload bytes and 7 of framing) and more
