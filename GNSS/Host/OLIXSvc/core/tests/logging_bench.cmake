# Benchmarks of the log call and the file writer.
olix_add_bench(logging_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/logging/LoggingBench.cpp
  LIBS olix_core)
