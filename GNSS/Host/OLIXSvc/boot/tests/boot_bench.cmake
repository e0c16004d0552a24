# Time to flash a 4 MB image through the virtual boot monitor at the boot line's speed.
olix_add_bench(bench_boot_flash
  SOURCES ${PROJECT_SOURCE_DIR}/bench/boot/FlashBench.cpp ${CMAKE_CURRENT_LIST_DIR}/BootImages.cpp
  LIBS olix_boot olix_devices)
