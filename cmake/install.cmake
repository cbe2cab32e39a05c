# What `cmake --install` puts where, the manual page, and the Debian package
# (`cpack`, which `./dev package` runs). The version and release date come
# from CMakeLists.txt through cmake/version.cmake.
include(GNUInstallDirs)

set(TPX_PACKAGE_MAINTAINER "Temporix developers <temporix@example.org>"
    CACHE STRING "Maintainer field and changelog signature of the Debian package")
set(TPX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/temporix)

install(TARGETS tpx16 tpx32 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page (section 1, a utility) and the changelog, filled in and compressed as Debian wants
# (gzip -9n: the same bytes on every build). configure_file makes the build
# run this again whenever a source changes. tpx32's page links to tpx16's.
set(TPX_DOC_BUILD ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/doc/tpx16.1.in ${TPX_DOC_BUILD}/tpx16.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${TPX_DOC_BUILD}/changelog @ONLY)
foreach(doc tpx16.1 changelog)
  execute_process(COMMAND gzip -9nkf ${doc} WORKING_DIRECTORY ${TPX_DOC_BUILD} RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip of ${TPX_DOC_BUILD}/${doc} failed")
  endif()
endforeach()
file(CREATE_LINK tpx16.1.gz ${TPX_DOC_BUILD}/tpx32.1.gz SYMBOLIC)

install(FILES ${TPX_DOC_BUILD}/tpx16.1.gz ${TPX_DOC_BUILD}/tpx32.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright file carries the licence (LICENSE at the root) in full.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright ${TPX_DOC_BUILD}/changelog.gz
        DESTINATION ${TPX_DOC_DIR})

# The Debian package: temporix_<version>_<architecture>.deb. Its Depends
# come from the libraries the programs link (dpkg-shlibdeps), and by hand the
# overlay page's HTTP library, which they load at run time (TPX_OVERLAY; the
# version of the header they are built with). The sound library is loaded at
# run time only when there, so it is a recommendation.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME temporix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Temporix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen computer chronograph for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "Temporix turns the terminal into a set of precision stopwatches and date
calculators: up, race, down, lap, football-game and split timers on a
calibrated real-time-clock tick, date functions from 1600 to 3267, a month
calendar with holidays, a bar-graph clock, a paged quick help, printing and
screen capture. It keeps the screens, keys, files and arithmetic of its DOS
design on an emulated PC. tpx16 and tpx32 are its two editions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TPX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmicrohttpd12 (>= ${MHD_VERSION})")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libpulse0)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

if(TPX_TESTS)
  # Installs into a temporary prefix and builds the package.
  add_test(NAME install_and_package
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/test_install.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install_and_package PROPERTIES TIMEOUT 300)
endif()
