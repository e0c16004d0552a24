# Checks that libSenslink.so defines exactly its 13 exports: cmake -DLIBRARY=... -P ExportedSymbols.cmake
set(expected
  ClientDeinit ClientGetNextEventData ClientGetSensorCount ClientGetSensorProperties ClientInit
  ClientIsSensorAvailable ClientReleaseEventData ClientSetSensorMask ClientWaitEventData
  ServerAddData ServerDeinit ServerInit _ZN13SensorEvtDataaSERKS_)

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
