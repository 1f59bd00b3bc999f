target_sources(verdanix_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/file_system_posix.cc)
