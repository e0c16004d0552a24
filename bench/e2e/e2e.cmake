# The service process end to end: a fix frame on the module's terminal to the GGA on a client's.
olix_add_bench(e2e_service_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServicePathBench.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/PtyClient.cpp
  LIBS olix_fixes olix_wire olix_platform)
if(TARGET e2e_service_bench)
  target_compile_definitions(e2e_service_bench PRIVATE RXLAUNCH="$<TARGET_FILE:Rxlaunch>" SERVICE_LIBRARY="$<TARGET_FILE:OLIXSvc>")
  add_dependencies(e2e_service_bench Rxlaunch OLIXSvc)
endif()
