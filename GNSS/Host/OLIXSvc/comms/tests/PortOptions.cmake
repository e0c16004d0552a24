olix_add_test(comms_port_options_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortOptionsTest.cpp LIBS olix_comms)
