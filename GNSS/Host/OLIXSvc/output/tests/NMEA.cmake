# The NMEA output: field writers, exact sentences, sentences read back by an independent NMEA
# library, and the handler's scheduling, requests and options file over the receiver state store.
olix_add_test(output_nmea_fields_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAFieldsTest.cpp
  LIBS olix_output)

olix_add_test(output_nmea_sentence_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEASentencesTest.cpp
  LIBS olix_output)

set(OLIX_NMEA_HANDLER_SUPPORT
 
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests/ReceiverStateFixture.cpp
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp)

olix_add_test(output_nmea_handler_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAHandlerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NMEAOptionsTest.cpp
    ${OLIX_NMEA_HANDLER_SUPPORT}
  LIBS olix_output)
if(TARGET output_nmea_handler_tests)
  target_include_directories(output_nmea_handler_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests)
endif()

olix_add_test(output_nmea_independent_read_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEAIndependentReadTest.cpp ${OLIX_NMEA_HANDLER_SUPPORT}
  LIBS olix_output)
if(TARGET output_nmea_independent_read_tests)
  target_include_directories(output_nmea_independent_read_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests)
  target_compile_definitions(output_nmea_independent_read_tests PRIVATE
    OLIX_NMEA_READER="${CMAKE_CURRENT_LIST_DIR}/nmea_fields.py")
endif()

olix_add_test(output_nmea_comm_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NMEACommManagerTest.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/TestEndpoints.cpp
  LIBS olix_output
  CONCURRENCY)
if(TARGET output_nmea_comm_manager_tests)
  target_include_directories(output_nmea_comm_manager_tests PRIVATE ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests)
endif()
