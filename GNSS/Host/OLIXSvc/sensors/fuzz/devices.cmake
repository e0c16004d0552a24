# Fuzz target of the sensor board's and the rangefinder's packet reading through their hosts.
olix_add_fuzzer(device_packet_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DevicePacketFuzz.cpp
  LIBS olix_sensors
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/device_packets
  MAX_LEN 9000) # above the largest frame (4095 payload bytes, each 0x80 doubled) and a second read chunk
