olix_add_bench(bench_named_event_wake
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NamedEventWakeBench.cpp
  LIBS olix_platform)
