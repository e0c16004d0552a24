# Full measurement epochs through the ".dat" logger to disk.
olix_add_bench(bench_dat_logger
  SOURCES ${PROJECT_SOURCE_DIR}/bench/recording/DatLoggerBench.cpp
  LIBS olix_recording)
