# Read by cpack: the dependencies dpkg-shlibdeps found in the built binaries,
# and the libraries the programs open themselves when a voice or a braille
# display needs them (not linked, so not seen by dpkg-shlibdeps).
if(CPACK_GENERATOR STREQUAL "DEB" AND EXISTS "${CPACK_AURIVA_DEPENDS_FILE}")
  file(STRINGS "${CPACK_AURIVA_DEPENDS_FILE}" line REGEX "^shlibs:Depends=")
  string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${line}")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libespeak-ng1 (>= 1.51), libspeechd2 (>= 0.10), libbrlapi0.8")
endif()
