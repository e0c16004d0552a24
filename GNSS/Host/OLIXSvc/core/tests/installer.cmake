# The operating-system file-set installer against the virtual persistent store, digests by sha1sum.
olix_add_test(os_installer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OSInstallerTest.cpp
  LIBS olix_core)
