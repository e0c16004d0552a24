# The command sender against the virtual module on a serial line, with the receive path of the
# service: every builder's transcript and the module's faults.
olix_add_test(receiver_module_transcript_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OLIXModuleTranscriptTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CommandCases.cpp
  LIBS olix_receiver olix_devices
  CONCURRENCY)
