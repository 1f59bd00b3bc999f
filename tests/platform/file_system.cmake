if(VERDANIX_PLATFORM STREQUAL "posix")
  verdanix_test(file_system_posix_tests ${CMAKE_CURRENT_LIST_DIR}/posix/file_system_posix_test.cc
    LINK verdanix_platform)
endif()
