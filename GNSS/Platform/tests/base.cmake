# Tests of the platform layer's base: paths, registry, clock, formatting, loading, devices.
olix_add_test(platform_base_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PathMapperTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryProcessTest.cpp
  LIBS olix_platform)
