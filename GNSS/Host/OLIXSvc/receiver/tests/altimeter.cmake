# The barometric altimeter against an independent numpy reading of its filters.
olix_add_test(receiver_baro_altimeter_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BaroAltimeterTest.cpp
  LIBS olix_receiver)
if(TARGET receiver_baro_altimeter_tests)
  target_compile_definitions(receiver_baro_altimeter_tests PRIVATE
    OLIX_BARO_REFERENCE="${CMAKE_CURRENT_LIST_DIR}/baro_reference.py")
endif()
