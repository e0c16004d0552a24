# The measurement reports over any measurement epoch: six control bytes and a record of 8984.
olix_add_fuzzer(fuzz_zemp_measurement_reports SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZEMPMeasurementReportsFuzz.cpp
  LIBS olix_output CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/zemp_measurement_reports
  MAX_LEN 9100)
