# The module command sender and its builders, over the real communication manager with in-memory
# ports (the comm manager tests' endpoints).
set(OLIX_SENDER_TEST_SUPPORT
  ${CMAKE_CURRENT_LIST_DIR}/SenderFixture.cpp
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/TestEndpoints.cpp
  ${PROJECT_SOURCE_DIR}/GNSS/Host/OLIXSvc/comms/tests/SampleFrames.cpp)

olix_add_test(receiver_command_frame_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OLIXCommandFramesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CommandCases.cpp
    ${OLIX_SENDER_TEST_SUPPORT}
  LIBS olix_receiver olix_devices)

olix_add_test(receiver_sender_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OLIXSenderTest.cpp ${OLIX_SENDER_TEST_SUPPORT}
  LIBS olix_receiver olix_devices
  CONCURRENCY)

olix_add_test(receiver_sender_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OLIXSenderConcurrencyTest.cpp ${OLIX_SENDER_TEST_SUPPORT}
  LIBS olix_receiver olix_devices
  CONCURRENCY)
