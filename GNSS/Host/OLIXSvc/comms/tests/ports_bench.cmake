# Receive latency of a board channel, from an outside program's write to the port's reader.
olix_add_bench(bench_board_channel_latency
  SOURCES ${PROJECT_SOURCE_DIR}/bench/ports/BoardChannelLatencyBench.cpp
  LIBS olix_comms olix_devices)
