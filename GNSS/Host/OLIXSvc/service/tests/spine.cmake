set(SPINE_TEST_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/SpineFixture.cpp)

olix_add_test(spine_state_machine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StateMachineTableTest.cpp ${SPINE_TEST_SUPPORT}
  LIBS olix_service olix_devices)

olix_add_test(spine_state_machine_road_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StateMachineRoadsTest.cpp ${SPINE_TEST_SUPPORT}
    ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
  LIBS olix_service olix_devices)
# Another program waiting on the service's named events is the event tool.
if(TARGET spine_state_machine_road_tests)
  add_dependencies(spine_state_machine_road_tests olix-event)
  target_compile_definitions(spine_state_machine_road_tests PRIVATE OLIX_EVENT_TOOL="$<TARGET_FILE:olix-event>")
endif()

olix_add_test(spine_entry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServiceEntryTest.cpp ${SPINE_TEST_SUPPORT}
  LIBS olix_service olix_devices)

olix_add_test(spine_lifecycle_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServiceLifecycleTest.cpp ${SPINE_TEST_SUPPORT}
  LIBS olix_service olix_devices
  CONCURRENCY
  TIMEOUT 900)

olix_add_test(spine_platform_manager_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlatformManagerTest.cpp ${SPINE_TEST_SUPPORT}
  LIBS olix_service olix_devices)

olix_add_test(spine_init_failure_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServiceInitFailureTest.cpp ${SPINE_TEST_SUPPORT}
  LIBS olix_service olix_devices)

# The host-mode runner with a scripted module on the module port.
olix_add_test(run_modes_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunModesTest.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/control/tests/ScriptedModule.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/TestEndpoints.cpp
  LIBS olix_service olix_devices
  CONCURRENCY)

# The service booting the virtual module through its boot ROM and monitor, flash kept under the root.
olix_add_test(spine_module_boot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServiceModuleBootTest.cpp ${SPINE_TEST_SUPPORT}
  LIBS olix_service olix_devices)
