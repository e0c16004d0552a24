# Client requests of either framing carried out by the receiver state manager with a stored
# configuration: three control bytes and at most the 6144 data bytes a request record holds.
olix_add_fuzzer(fuzz_client_commands
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientCommandsFuzz.cpp
  LIBS olix_control
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/client_commands
  MAX_LEN 6400)
if(TARGET fuzz_client_commands)
  # The silent ports and the recording platform manager, both header only.
  target_include_directories(fuzz_client_commands PRIVATE ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR}/../tests)
endif()
