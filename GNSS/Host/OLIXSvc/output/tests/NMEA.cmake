# The NMEA output: field writers, exact sentences, sentences read back by an independent NMEA
# library, and the handler's scheduling, requests and options file over the receiver state store.
set(OLIX_NMEA_TEST_SUPPORT
  ${CMAKE_CURRENT_LIST_DIR}/ZEMPHandlerDouble.cpp)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../ZEMPOutputHandler.h)
  set(OLIX_NMEA_TEST_SUPPORT "")
endif()

olix_add_test(output_nmea_fields_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAFieldsTest.cpp ${OLIX_NMEA_TEST_SUPPORT}
  LIBS ${OLIX_OUTPUT_LIB})

olix_add_test(output_nmea_sentence_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEASentencesTest.cpp ${OLIX_NMEA_TEST_SUPPORT}
  LIBS ${OLIX_OUTPUT_LIB})

set(OLIX_NMEA_HANDLER_SUPPORT
  ${OLIX_NMEA_TEST_SUPPORT}
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests/ReceiverStateFixture.cpp
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp)

olix_add_test(output_nmea_handler_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAHandlerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NMEAOptionsTest.cpp
    ${OLIX_NMEA_HANDLER_SUPPORT}
  LIBS ${OLIX_OUTPUT_LIB})
if(TARGET output_nmea_handler_tests)
  target_include_directories(output_nmea_handler_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests)
endif()

olix_add_test(output_nmea_independent_read_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAIndependentReadTest.cpp ${OLIX_NMEA_HANDLER_SUPPORT}
  LIBS ${OLIX_OUTPUT_LIB})
if(TARGET output_nmea_independent_read_tests)
  target_include_directories(output_nmea_independent_read_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests)
  target_compile_definitions(output_nmea_independent_read_tests PRIVATE
    OLIX_NMEA_READER="${CMAKE_CURRENT_LIST_DIR}/nmea_fields.py")
endif()

olix_add_test(output_nmea_comm_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEACommManagerTest.cpp ${OLIX_NMEA_TEST_SUPPORT}
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/TestEndpoints.cpp
  LIBS ${OLIX_OUTPUT_LIB}
  CONCURRENCY)
if(TARGET output_nmea_comm_manager_tests)
  target_include_directories(output_nmea_comm_manager_tests PRIVATE ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests)
endif()
