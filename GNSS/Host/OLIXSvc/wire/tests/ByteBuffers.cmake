olix_add_test(wire_byte_buffers_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ByteWriterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ByteReaderTest.cpp
  LIBS olix_wire)
