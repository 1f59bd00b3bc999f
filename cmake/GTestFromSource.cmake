# GoogleTest built from its sources for the target, for a cross build: the build machine's
# installed libraries are for the build machine. Debian's package googletest puts the
# sources under /usr/src/googletest.
set(VERDANIX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")

if(EXISTS ${VERDANIX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  # Built with its own warning settings: the project's -Werror is not for its code.
  get_directory_property(verdanix_saved_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VERDANIX_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${verdanix_saved_options}")
  set(GTest_FOUND TRUE)
endif()
