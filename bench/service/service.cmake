# The service in its own process, timed from the module's line to a client's pseudo-terminal.
olix_add_bench(bench_service_path
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServicePathBench.cpp ${PROJECT_SOURCE_DIR}/tests/e2e/ServiceProcess.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/ZEMPClient.cpp ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck/ZEMPReportDecoder.cpp
    ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/PtyClient.cpp
  LIBS olix_fixes olix_wire olix_devices olix_platform olix_testsupport)
if(TARGET bench_service_path)
  target_compile_definitions(bench_service_path PRIVATE
    RXLAUNCH="$<TARGET_FILE:Rxlaunch>" SERVICE_LIBRARY="$<TARGET_FILE:OLIXSvc>")
  target_include_directories(bench_service_path PRIVATE ${PROJECT_SOURCE_DIR}/tests/zemp-crosscheck)
  add_dependencies(bench_service_path Rxlaunch OLIXSvc)
endif()
