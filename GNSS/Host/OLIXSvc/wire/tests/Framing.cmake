olix_add_test(wire_framing_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ModuleFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPFramingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LineAndCorrectionsParserTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReferenceDecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameFeeding.cpp
  LIBS olix_wire)
