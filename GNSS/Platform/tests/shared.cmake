# Tests of the shared sections and the factory-data control.
olix_add_test(platform_section_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SharedSectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KernelIoControlTest.cpp
  LIBS olix_platform)
