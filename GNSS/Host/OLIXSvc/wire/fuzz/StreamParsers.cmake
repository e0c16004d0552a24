# Input limits: a module frame counts 4096 bytes at most, a newer ZEMP frame 8192; a delivered record
# holds 6144 bytes, and the ZEMP writer as many.
set(_wire_fuzz ${CMAKE_CURRENT_LIST_DIR})
olix_add_fuzzer(fuzz_module_frame_parser SOURCES ${_wire_fuzz}/ModuleFrameParserFuzz.cpp LIBS olix_wire
  CORPUS ${_wire_fuzz}/seeds/module_frame_parser MAX_LEN 8192)
olix_add_fuzzer(fuzz_zemp_parser SOURCES ${_wire_fuzz}/ZEMPParserFuzz.cpp LIBS olix_wire
  CORPUS ${_wire_fuzz}/seeds/zemp_parser MAX_LEN 16384)
olix_add_fuzzer(fuzz_text_and_corrections_parsers SOURCES ${_wire_fuzz}/TextAndCorrectionsParserFuzz.cpp
  LIBS olix_wire CORPUS ${_wire_fuzz}/seeds/text_and_corrections_parsers MAX_LEN 8192)
olix_add_fuzzer(fuzz_zemp_framer SOURCES ${_wire_fuzz}/ZEMPFramerFuzz.cpp LIBS olix_wire
  CORPUS ${_wire_fuzz}/seeds/zemp_framer MAX_LEN 8192)
