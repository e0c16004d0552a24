# Tests of the platform layer's base: paths, registry, clock, formatting, loading, devices.
olix_add_test(platform_base_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PathMapperTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryProcessTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FormatTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramOptionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LittleEndianTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LibraryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceTest.cpp
  LIBS olix_platform)
if(TARGET platform_base_tests)
  add_library(olix_test_plugin SHARED ${CMAKE_CURRENT_LIST_DIR}/TestPlugin.cpp)
  target_compile_definitions(platform_base_tests PRIVATE OLIX_TEST_PLUGIN="$<TARGET_FILE:olix_test_plugin>")
  add_dependencies(platform_base_tests olix_test_plugin)
endif()
olix_add_test(platform_registry_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryThreadTest.cpp
  LIBS olix_platform
  CONCURRENCY)
