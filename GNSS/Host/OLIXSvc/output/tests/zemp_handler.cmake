olix_add_test(zemp_handler_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPHandlerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPStreamOptionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPMeasurementReportsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPFixReportsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPModuleReportsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPOrbitReportsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPHostReportsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPSatSelectionReportTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPStatusReportsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck/ZEMPReportDecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests/ReferenceDecoder.cpp
  LIBS olix_output)
if(TARGET zemp_handler_tests)
  target_include_directories(zemp_handler_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck)
endif()

olix_add_test(zemp_automatic_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPAutomaticReportsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPRequestHandlingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPReplayTest.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests/ReceiverStateFixture.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp
    ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck/ZEMPReportDecoder.cpp
  LIBS olix_output)
if(TARGET zemp_automatic_tests)
  target_include_directories(zemp_automatic_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests)
  target_compile_definitions(zemp_automatic_tests PRIVATE OLIX_ZEMP_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
endif()
