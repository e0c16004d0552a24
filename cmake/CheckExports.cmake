# Checks that a shared library defines exactly the expected dynamic symbols and nothing else of ours:
#   cmake -DLIBRARY=path/lib.so -DEXPECTED=name1,name2,... -P CheckExports.cmake
string(REPLACE "," ";" expected "${EXPECTED}")

execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" listing "${listing}")
set(actual "")
foreach(line ${listing})
  if(line MATCHES "^[0-9a-fA-F]* +[A-Za-z] +([^ ]+)$")
    list(APPEND actual ${CMAKE_MATCH_1})
  endif()
endforeach()

list(SORT expected)
list(SORT actual)
if(NOT expected STREQUAL actual)
  message(FATAL_ERROR "exported symbols differ\n expected: ${expected}\n actual:   ${actual}")
endif()
list(LENGTH actual count)
message(STATUS "${count} exports as expected")
