# Read by cpack: the dependencies dpkg-shlibdeps found in the built binaries.
if(CPACK_GENERATOR STREQUAL "DEB" AND EXISTS "${CPACK_AURIVA_DEPENDS_FILE}")
  file(STRINGS "${CPACK_AURIVA_DEPENDS_FILE}" line REGEX "^shlibs:Depends=")
  string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${line}")
endif()
