# The module line at the speed and framing "PortConfig.txt" gives PORT0, with the service in its own
# process.
if(TARGET e2e_service_tests)
  target_sources(e2e_service_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ModuleLineSpeedTest.cpp)
endif()
