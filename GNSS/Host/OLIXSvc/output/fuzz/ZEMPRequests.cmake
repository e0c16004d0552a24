# Client requests of either framing through the request parser and the ZEMP handler: three control
# bytes and at most the 6144 data bytes a request record holds.
olix_add_fuzzer(fuzz_zemp_requests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZEMPRequestsFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck/ZEMPReportDecoder.cpp
  LIBS olix_output CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/zemp_requests
  MAX_LEN 6400)
if(TARGET fuzz_zemp_requests)
  target_include_directories(fuzz_zemp_requests PRIVATE ${PROJECT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck)
endif()
