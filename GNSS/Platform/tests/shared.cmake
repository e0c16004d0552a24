# Tests of the shared sections and the factory-data control.
olix_add_test(platform_section_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SharedSectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KernelIoControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChildProcess.cpp
  LIBS olix_platform)
if(TARGET platform_section_tests)
  target_compile_definitions(platform_section_tests PRIVATE KERNEL_PEER="$<TARGET_FILE:kernel_peer>")
  add_dependencies(platform_section_tests kernel_peer)
endif()
