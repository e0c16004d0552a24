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
    ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck/ZEMPReportDecoder.cpp
  LIBS olix_output)
if(TARGET zemp_handler_tests)
  target_include_directories(zemp_handler_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck)
endif()
