# Tests of the module configuration defaults and checks.
olix_add_test(receiver_config_rules_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ModuleConfigDefaultsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModuleConfigChecksTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../module-protocol/tests/PayloadBytes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests/ReferenceDecoder.cpp
  LIBS olix_receiver)
if(TARGET receiver_config_rules_tests)
  target_include_directories(receiver_config_rules_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../../module-protocol/tests ${CMAKE_CURRENT_LIST_DIR}/../../wire/tests)
endif()
