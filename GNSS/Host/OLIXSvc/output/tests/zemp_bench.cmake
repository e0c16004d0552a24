# The measurement reports of a full epoch (44 satellites, 3 signals each).
olix_add_bench(bench_zemp_measurement
  SOURCES ${PROJECT_SOURCE_DIR}/bench/output/ZEMPMeasurementBench.cpp
  LIBS olix_output)

# The automatic reports of one 10 Hz epoch for four client ports.
olix_add_bench(bench_zemp_automatic
  SOURCES ${PROJECT_SOURCE_DIR}/bench/output/ZEMPAutomaticBench.cpp
  LIBS olix_output)
if(TARGET bench_zemp_automatic)
  target_include_directories(bench_zemp_automatic PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
