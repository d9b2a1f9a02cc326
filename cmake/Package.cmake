# The Debian package (`make package`): the programs, the data, the private
# synthesizer library, manual pages, the desktop entry and the documents.

# The data another build generated is the data this one ships.
if(AURIVA_PREBUILT_DATA)
  install(DIRECTORY ${AURIVA_PREBUILT_DATA}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/auriva)
endif()

# Manual pages, compressed as Debian keeps them.
find_program(AURIVA_GZIP gzip REQUIRED)
set(man_pages)
foreach(lang en pt_BR)
  if(lang STREQUAL "en")
    set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    set(man_dir ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  endif()
  foreach(page navira auriva-say auriva-keys)
    set(source ${CMAKE_SOURCE_DIR}/doc/man/${lang}/${page}.1)
    set(packed ${CMAKE_BINARY_DIR}/man/${lang}/${page}.1.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/${lang}
      COMMAND ${AURIVA_GZIP} -9nc ${source} > ${packed}
      DEPENDS ${source} VERBATIM)
    list(APPEND man_pages ${packed})
    install(FILES ${packed} DESTINATION ${man_dir})
  endforeach()
endforeach()
add_custom_target(auriva_man ALL DEPENDS ${man_pages})

install(FILES ${CMAKE_SOURCE_DIR}/desktop/navira.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/navira.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(AURIVA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/navira)
install(FILES ${CMAKE_SOURCE_DIR}/LEIAME.md ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${AURIVA_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${AURIVA_DOC_DIR}/examples
  PATTERN .gitignore EXCLUDE PATTERN *.htm EXCLUDE)

# The run-time dependencies, worked out from the binaries by dpkg-shlibdeps
# once they are built (CPack's own pass takes seven times as long); cpack
# reads them in PackageDepends.cmake.
find_program(AURIVA_SHLIBDEPS dpkg-shlibdeps)
set(CPACK_AURIVA_DEPENDS_FILE ${CMAKE_BINARY_DIR}/package/depends.txt)
if(AURIVA_SHLIBDEPS)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package/debian)
  file(TOUCH ${CMAKE_BINARY_DIR}/package/debian/control)
  add_custom_command(OUTPUT ${CPACK_AURIVA_DEPENDS_FILE}
    COMMAND ${AURIVA_SHLIBDEPS} -O $<TARGET_FILE:navira> $<TARGET_FILE:auriva-say> $<TARGET_FILE:auriva-keys>
            $<TARGET_FILE:mbrola> $<TARGET_FILE:auriva_sdl> > ${CPACK_AURIVA_DEPENDS_FILE} 2> ${CMAKE_BINARY_DIR}/package/shlibdeps.log
    DEPENDS navira auriva-say auriva-keys mbrola auriva_sdl
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
    COMMENT "Package: run-time dependencies" VERBATIM)
  add_custom_target(auriva_depends ALL DEPENDS ${CPACK_AURIVA_DEPENDS_FILE})
else()
  message(STATUS "No dpkg-shlibdeps (dpkg-dev): the package will list no dependencies")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageDepends.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME navira)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "NAVIRA <navira@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-voicing HTML page generator for blind Portuguese speakers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "NAVIRA turns a plain .PAG text file with line markers into an HTML page
through a template, speaking every prompt and key in Brazilian Portuguese.
It has a speaking line editor, a screen reviewer, a six-key braille
keyboard, a magnifier, recorded voices and a built-in synthesizer.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # navira_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# F12 opens documents and addresses with xdg-open; kind 5 speaks through
# Speech Dispatcher and a braille display needs BRLTTY, both optional.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "speech-dispatcher, speech-dispatcher-espeak-ng, brltty")
set(CPACK_STRIP_FILES ON)
# Quick to make; the data is mostly sound, which compresses little anyway.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
