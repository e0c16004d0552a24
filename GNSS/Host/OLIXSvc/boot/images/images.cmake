# The module's boot scripts and images, built from their sources: the full and mini monitor scripts
# (service library resources 101 and 104), the boot loader (105) and the application image.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(OLIX_BOOT_IMAGE_DIR ${CMAKE_BINARY_DIR}/boot-images)
set(_mkboot ${CMAKE_CURRENT_LIST_DIR}/mkboot.py)
file(MAKE_DIRECTORY ${OLIX_BOOT_IMAGE_DIR})
set(_boot_outputs "")
foreach(image full-monitor mini-monitor bootloader OLIXAppN)
  set(_out ${OLIX_BOOT_IMAGE_DIR}/${image}.bin)
  if(image STREQUAL "OLIXAppN")
    set(_out ${OLIX_BOOT_IMAGE_DIR}/OLIXAppN.b0)
  endif()
  add_custom_command(OUTPUT ${_out}
    COMMAND Python3::Interpreter ${_mkboot} image ${CMAKE_CURRENT_LIST_DIR}/${image}.image ${_out}
    DEPENDS ${_mkboot} ${CMAKE_CURRENT_LIST_DIR}/${image}.image)
  list(APPEND _boot_outputs ${_out})
endforeach()
foreach(script full-monitor mini-monitor)
  set(_out ${OLIX_BOOT_IMAGE_DIR}/${script}.ais)
  add_custom_command(OUTPUT ${_out}
    COMMAND Python3::Interpreter ${_mkboot} ais ${CMAKE_CURRENT_LIST_DIR}/${script}.ais ${_out}
    DEPENDS ${_mkboot} ${CMAKE_CURRENT_LIST_DIR}/${script}.ais ${OLIX_BOOT_IMAGE_DIR}/${script}.bin)
  list(APPEND _boot_outputs ${_out})
endforeach()
add_custom_target(olix_boot_images ALL DEPENDS ${_boot_outputs})

# The library carries the scripts and the boot loader as its resources; the application image lies
# beside the library (and the test programs, which hold the service themselves), where the service
# looks for firmware when the registry names none.
set(OLIX_BOOT_RESOURCES ${OLIX_BOOT_IMAGE_DIR}/BuiltResources.cpp)
add_custom_command(OUTPUT ${OLIX_BOOT_RESOURCES}
  COMMAND Python3::Interpreter ${_mkboot} resources ${OLIX_BOOT_RESOURCES}
    101=${OLIX_BOOT_IMAGE_DIR}/full-monitor.ais 104=${OLIX_BOOT_IMAGE_DIR}/mini-monitor.ais
    105=${OLIX_BOOT_IMAGE_DIR}/bootloader.bin
  DEPENDS ${_mkboot} ${_boot_outputs})
target_sources(olix_boot PRIVATE ${OLIX_BOOT_RESOURCES})
# Whatever links the boot manager finds the application image in place.
add_dependencies(olix_boot olix_boot_images)
add_custom_command(TARGET olix_boot_images POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OLIX_BOOT_IMAGE_DIR}/OLIXAppN.b0 ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/OLIXAppN.b0
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OLIX_BOOT_IMAGE_DIR}/OLIXAppN.b0 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/OLIXAppN.b0)
