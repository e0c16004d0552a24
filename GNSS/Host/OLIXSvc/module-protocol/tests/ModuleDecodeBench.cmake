# Decoding the full fix and the 44-block measurement through the packet pool.
olix_add_bench(bench_module_decode
  SOURCES ${PROJECT_SOURCE_DIR}/bench/module-protocol/ModuleDecodeBench.cpp
  LIBS olix_comms)
