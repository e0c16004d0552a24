# The receiver state manager with a scripted module on the module port: the start-up sequence,
# the dispatch of every packet kind, fix publishing, module diagnostics and bad module input.
set(OLIX_CONTROL_TEST_SUPPORT
  ${CMAKE_CURRENT_LIST_DIR}/ChainFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptedModule.cpp)

olix_add_test(control_startup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupSequenceTest.cpp ${OLIX_CONTROL_TEST_SUPPORT}
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp
  LIBS olix_control olix_devices
  CONCURRENCY)

olix_add_test(control_startup_burst_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupBurstTest.cpp ${OLIX_CONTROL_TEST_SUPPORT}
  LIBS olix_control olix_devices
  CONCURRENCY)

olix_add_test(control_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReceiverStateManagerTest.cpp ${OLIX_CONTROL_TEST_SUPPORT}
  LIBS olix_control olix_devices
  CONCURRENCY)

olix_add_test(control_diagnostics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModuleDiagnosticsTest.cpp ${OLIX_CONTROL_TEST_SUPPORT}
  LIBS olix_control olix_devices
  CONCURRENCY)

olix_add_test(control_bad_module_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BadModuleTest.cpp ${OLIX_CONTROL_TEST_SUPPORT}
  LIBS olix_control olix_devices
  CONCURRENCY)

olix_add_test(control_client_command_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientCommandsTest.cpp ${OLIX_CONTROL_TEST_SUPPORT}
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp
  LIBS olix_control olix_devices
  CONCURRENCY)

olix_add_test(control_altitude_aiding_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AltitudeAidingTest.cpp ${OLIX_CONTROL_TEST_SUPPORT}
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp
  LIBS olix_control olix_devices
  CONCURRENCY)

olix_add_test(control_break_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BreakManagerTest.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp
  LIBS olix_control olix_devices)

# Break mode from another process over a virtual serial line's pseudo-terminal.
olix_add_test(control_break_from_outside_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BreakFromOutsideTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialClientFixture.cpp
    ${OLIX_CONTROL_TEST_SUPPORT}
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/PtyClient.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp
  LIBS olix_control olix_devices
  CONCURRENCY)
if(TARGET control_break_from_outside_tests)
  add_dependencies(control_break_from_outside_tests olix-event)
  target_compile_definitions(control_break_from_outside_tests PRIVATE OLIX_EVENT_TOOL="$<TARGET_FILE:olix-event>")
endif()

# The host monitor over virtual serial lines in monitor mode, entered by a break from another process.
olix_add_test(control_host_monitor_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostMonitorEndToEndTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PcMonitorClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SerialClientFixture.cpp
    ${OLIX_CONTROL_TEST_SUPPORT} ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/PtyClient.cpp
  LIBS olix_control olix_devices
  CONCURRENCY)
if(TARGET control_host_monitor_tests)
  add_dependencies(control_host_monitor_tests olix-event)
  target_compile_definitions(control_host_monitor_tests PRIVATE OLIX_EVENT_TOOL="$<TARGET_FILE:olix-event>")
endif()

# Parts of receiver control one at a time, over the receiver state and the command sender with no
# module (ReceiverOverSender.h): the client commands through their table, the start-up's satellite walk.
set(OLIX_RECEIVER_OVER_SENDER
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/receiver/tests/SenderFixture.cpp
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/TestEndpoints.cpp
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp)
olix_add_test(control_client_command_rows_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientCommandRowsTest.cpp ${OLIX_RECEIVER_OVER_SENDER}
  LIBS olix_control olix_devices)
olix_add_test(control_satellite_walk_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SatelliteWalkTest.cpp ${OLIX_RECEIVER_OVER_SENDER}
  LIBS olix_control olix_devices)

# The output options whose write failed, written again by the receiver state manager's thread and stop.
olix_add_test(control_lost_options_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LostOptionsTest.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp
  LIBS olix_control
  CONCURRENCY)

# The requests put aside while the module starts, alone.
olix_add_test(control_deferred_requests_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeferredRequestsTest.cpp
  LIBS olix_control)

# Corrections from client ports to the module within their share of the module line.
olix_add_test(control_correction_forwarding_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CorrectionForwardingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialClientFixture.cpp
    ${OLIX_CONTROL_TEST_SUPPORT} ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/PtyClient.cpp
  LIBS olix_control olix_devices
  CONCURRENCY)
if(TARGET control_correction_forwarding_tests)
  target_compile_definitions(control_correction_forwarding_tests PRIVATE OLIX_EVENT_TOOL="$<TARGET_FILE:olix-event>")
endif()
