if(OLIX_TESTS AND NOT OLIX_FUZZ)
  add_executable(kernel_peer ${CMAKE_CURRENT_LIST_DIR}/KernelPeer.cpp)
  target_link_libraries(kernel_peer PRIVATE olix_platform)
endif()

olix_add_test(named_objects_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NamedObjectTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ChildProcess.cpp
  LIBS olix_platform
  CONCURRENCY)
if(TARGET named_objects_tests)
  target_compile_definitions(named_objects_tests PRIVATE
    OLIX_EVENT_TOOL="$<TARGET_FILE:olix-event>" KERNEL_PEER="$<TARGET_FILE:kernel_peer>")
  add_dependencies(named_objects_tests olix-event kernel_peer)
endif()
# Its own program: it replaces the allocation functions to make a chosen allocation fail.
olix_add_test(platform_allocation_failure_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AllocationFailureTest.cpp
  LIBS olix_platform)
