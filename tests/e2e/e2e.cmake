# The service in its own process: Rxlaunch on a temporary data root with the default devices, seen
# through its log and its client ports' pseudo-terminals, read by a plain NMEA program and a ZEMP client;
# and the README's way to break and monitor mode by hand, run as written.
olix_add_test(e2e_service_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ServiceProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunningServiceFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServiceRunTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NmeaPortTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FixEveryEpochTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FastRatesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZEMPPortTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BreakByHandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SilentSerialClientTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BoardChannelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OwnAnswersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BaseStationCorrectionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateFilesKillTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck/ZEMPReportDecoder.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/PtyClient.cpp
  LIBS olix_fixes olix_module_protocol olix_wire olix_devices olix_platform)
if(TARGET e2e_service_tests)
  target_compile_definitions(e2e_service_tests PRIVATE
    RXLAUNCH="$<TARGET_FILE:Rxlaunch>" SERVICE_LIBRARY="$<TARGET_FILE:OLIXSvc>"
    READ_NMEA="${CMAKE_CURRENT_LIST_DIR}/read_nmea.py"
    README="${PROJECT_SOURCE_DIR}/README.md" TOOLS_BIN="$<TARGET_FILE_DIR:olix-event>")
  target_include_directories(e2e_service_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck)
  add_dependencies(e2e_service_tests Rxlaunch OLIXSvc olix-event olix-monitor)
endif()
