# The NMEA output: field writers, exact sentences, sentences read back by an independent NMEA
# library, and the handler's scheduling, requests and options file over the receiver state store.
set(OLIX_NMEA_TEST_SUPPORT
  ${CMAKE_CURRENT_LIST_DIR}/ZEMPHandlerDouble.cpp)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../ZEMPOutputHandler.h)
  set(OLIX_NMEA_TEST_SUPPORT "")
endif()

olix_add_test(output_nmea_fields_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAFieldsTest.cpp ${OLIX_NMEA_TEST_SUPPORT}
  LIBS olix_output)

olix_add_test(output_nmea_sentence_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEASentencesTest.cpp ${OLIX_NMEA_TEST_SUPPORT}
  LIBS olix_output)
