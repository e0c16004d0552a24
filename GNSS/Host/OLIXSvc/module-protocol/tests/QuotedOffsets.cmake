# The payload fields other code reads, held against the wire layouts, one row per field.
olix_add_test(module_quoted_offset_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QuotedOffsetsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PayloadBytes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests/ReferenceDecoder.cpp
  LIBS olix_module_protocol)
if(TARGET module_quoted_offset_tests)
  target_include_directories(module_quoted_offset_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests)
endif()
