olix_add_test(control_correction_share_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CorrectionLineShareTest.cpp
  LIBS olix_control)
