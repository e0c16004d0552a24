olix_add_test(rxlaunch_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RxlaunchTest.cpp ${PROJECT_SOURCE_DIR}/GNSS/Platform/tests/ChildProcess.cpp
  LIBS olix_platform
  CONCURRENCY)
if(TARGET rxlaunch_tests)
  target_compile_definitions(rxlaunch_tests PRIVATE
    RXLAUNCH="$<TARGET_FILE:Rxlaunch>" SERVICE_LIBRARY="$<TARGET_FILE:OLIXSvc>"
    LIBRARY_WITHOUT_ENTRY_POINTS="$<TARGET_FILE:olix_test_plugin>")
  add_dependencies(rxlaunch_tests Rxlaunch OLIXSvc olix_test_plugin)
endif()
