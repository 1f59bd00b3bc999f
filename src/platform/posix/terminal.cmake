target_sources(verdanix_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cc)
