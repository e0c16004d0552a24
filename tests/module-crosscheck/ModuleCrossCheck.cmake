# The virtual module's packets, written apart from the service's codecs, read back by those codecs.
olix_add_test(module_crosscheck_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CrossCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NavigationCrossCheckTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FixCrossCheckTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusCrossCheckTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioCrossCheckTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SkyCrossCheckTest.cpp
  LIBS olix_devices olix_module_protocol)
