# The Debian package: `cpack -G DEB` in the build directory makes
# verdanix_VERSION_ARCH.deb with the programs (verdanix, verdanix-disk), their manual
# pages and the documents under /usr.

set(CPACK_PACKAGE_NAME verdanix)
set(CPACK_PACKAGE_VENDOR "The Verdanix developers")
set(CPACK_PACKAGE_CONTACT "${VERDANIX_PACKAGE_MAINTAINER}")
# Releases are numbered MAJOR.MINOR.PATCH; the project states MAJOR.MINOR.
set(CPACK_PACKAGE_VERSION "${VERDANIX_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turn tokenised APPLE ][ BASIC programs into text listings")
set(CPACK_PACKAGE_DESCRIPTION
    "Verdanix reads a tokenised APPLE ][ BASIC program file, the program image
as the APPLE ][ keeps it in memory, and writes a plain-text listing of it
with every keyword written out in full. It shows the listing page by page
on an emulated 80x25 text screen in the terminal, and also runs without a
terminal. verdanix-disk takes the programs straight off Apple II disk
images (DOS 3.3 and ProDOS; raw, 2IMG, nibble, WOZ, gzip) and writes them or
their listings.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories in the package are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of each upstream release: version 1.1.0-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VERDANIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (Debian package dpkg-dev) works out the library versions the
# program needs; without it the package names the libraries unversioned.
find_program(VERDANIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VERDANIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  if(ZLIB_FOUND)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", zlib1g")
  endif()
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.cache/" "/build[^/]*/")

include(CPack)
