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
