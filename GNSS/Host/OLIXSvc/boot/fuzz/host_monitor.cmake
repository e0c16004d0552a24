# Fuzz target of the host monitor: module frames from a PC on a monitor port, parsed and handled.
olix_add_fuzzer(fuzz_host_monitor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostMonitorFuzz.cpp
  LIBS olix_boot
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/host_monitor
  MAX_LEN 16384) # a port byte, then several frames of the largest (4089 payload bytes as sent, 9 of framing)
if(TARGET fuzz_host_monitor)
  target_include_directories(fuzz_host_monitor PRIVATE ${PROJECT_SOURCE_DIR}/tests) # the silent ports, header only
endif()
