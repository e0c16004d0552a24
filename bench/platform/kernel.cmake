olix_add_bench(bench_named_event_wake
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NamedEventWakeBench.cpp
  LIBS olix_platform)
olix_add_bench(bench_kernel_uncontended
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UncontendedKernelBench.cpp
  LIBS olix_platform)
olix_add_bench(bench_clock_read
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClockReadBench.cpp
  LIBS olix_platform)
