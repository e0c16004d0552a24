# Build helpers shared by every component: sanitizer flavours, tests, fuzz targets and benchmarks.

if(OLIX_SANITIZE STREQUAL "address")
  # float-cast-overflow is not part of "undefined": a double out of an integer's range is caught too.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(OLIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT OLIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "OLIX_SANITIZE must be address, thread or empty")
endif()

if(OLIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OLIX_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(OLIX_TESTS)
  enable_testing()
  include(GoogleTest)
endif()
# The tests' helpers, which benchmarks share, build on GoogleTest.
if(OLIX_TESTS OR OLIX_BENCH)
  find_package(GTest REQUIRED)
endif()
if(OLIX_BENCH)
  find_package(benchmark REQUIRED)
endif()

set_property(GLOBAL PROPERTY OLIX_CONCURRENCY_TESTS "")
set_property(GLOBAL PROPERTY OLIX_FUZZERS "")

# olix_add_test(NAME SOURCES src... [LIBS lib...] [INCLUDES dir...] [DEFINITIONS def...]
#               [DEPENDS target...] [CONCURRENCY] [TIMEOUT seconds])
# A GoogleTest executable whose cases ctest runs one process each, so that every case may take
# its own temporary data root. INCLUDES and DEFINITIONS are its own; DEPENDS names the programs it
# runs, built before it. CONCURRENCY marks it for the ThreadSanitizer run. TIMEOUT (300 s unless
# given) is for cases that run the whole service many times over.
function(olix_add_test name)
  cmake_parse_arguments(T "CONCURRENCY" "TIMEOUT" "SOURCES;LIBS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT OLIX_TESTS OR OLIX_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} olix_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(labels unit)
  if(T_CONCURRENCY)
    set(labels concurrency)
    set_property(GLOBAL APPEND PROPERTY OLIX_CONCURRENCY_TESTS ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
endfunction()

# olix_add_fuzzer(NAME SOURCES src... [LIBS lib...] CORPUS dir MAX_LEN bytes)
# With OLIX_FUZZ a libFuzzer binary; otherwise a replay program that runs every file of the seed
# corpus through the same entry point as an ordinary test, so the seeds stay green under ASan.
# MAX_LEN is the target's input limit, above the largest unit its format allows (libFuzzer's
# default of 4096 would cut larger units, and their faults, away). The fuzz build writes it beside
# the binary as NAME.max_len, which scripts/test passes as -max_len; the replay refuses a seed
# longer than it, since libFuzzer would cut that seed.
function(olix_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT F_MAX_LEN)
    message(FATAL_ERROR "olix_add_fuzzer(${name}) needs MAX_LEN")
  endif()
  if(OLIX_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY OLIX_FUZZERS ${name})
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.max_len "${F_MAX_LEN}\n")
    if(F_CORPUS)
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/${name}.seeds)
      file(COPY ${F_CORPUS}/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/${name}.seeds)
    endif()
  elseif(OLIX_TESTS)
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_test(NAME ${name}.seeds COMMAND ${name} ${F_MAX_LEN} "${F_CORPUS}")
    set_tests_properties(${name}.seeds PROPERTIES LABELS "unit;fuzz-seeds")
  endif()
endfunction()

# olix_add_bench(NAME SOURCES src... [LIBS lib...])
function(olix_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT OLIX_BENCH OR OLIX_FUZZ)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Aggregate targets that the scripts build in the sanitizer and fuzz trees.
function(olix_finish)
  get_property(conc GLOBAL PROPERTY OLIX_CONCURRENCY_TESTS)
  add_custom_target(concurrency_tests)
  if(conc)
    add_dependencies(concurrency_tests ${conc})
  endif()
  get_property(fuzzers GLOBAL PROPERTY OLIX_FUZZERS)
  add_custom_target(fuzzers)
  if(fuzzers)
    add_dependencies(fuzzers ${fuzzers})
  endif()
endfunction()

# olix_include_parts(DIR): includes every DIR/*.cmake in name order, so that several pieces of work
# can add their tests, fuzzers and benchmarks to one folder without editing a shared list.
macro(olix_include_parts dir)
  file(GLOB _olix_parts CONFIGURE_DEPENDS ${dir}/*.cmake)
  list(SORT _olix_parts)
  foreach(_olix_part ${_olix_parts})
    include(${_olix_part})
  endforeach()
endmacro()
