# The fix path from the module's frame to the published fix packet, through the state store and
# the fix manager.
olix_add_bench(bench_fix_path
  SOURCES ${PROJECT_SOURCE_DIR}/bench/receiver/FixPathBench.cpp
  LIBS olix_receiver olix_devices olix_testsupport)
