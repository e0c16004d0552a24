# The position fix record and packet: reset values, predicates, derived values, geodesy.
olix_add_test(receiver_position_fix_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PositionFixTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FixErrorEllipseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeodesyTest.cpp
  LIBS olix_receiver)
