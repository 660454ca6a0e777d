# The man page and the Debian package.
#
# velmo.1 is made at build time by help2man from velmo --help and --version (the option table of
# the command line is its one source) with the sections of docs/velmo.h2m, and installed in
# share/man/man1.  `cpack -G DEB` in the build folder makes velmo_VERSION_ARCH.deb of what
# cmake --install puts in /usr.
find_program(VELMO_HELP2MAN help2man)
if(VELMO_HELP2MAN)
  set(VELMO_MAN ${CMAKE_BINARY_DIR}/velmo.1)
  add_custom_command(
    OUTPUT ${VELMO_MAN}.gz
    COMMAND ${VELMO_HELP2MAN} --no-info --section=1
            "--name=intranuclear cascade and evaporation for nuclear reactions"
            --include=${CMAKE_SOURCE_DIR}/docs/velmo.h2m --output=${VELMO_MAN} $<TARGET_FILE:velmo>
    COMMAND gzip -9nf ${VELMO_MAN}
    DEPENDS velmo ${CMAKE_SOURCE_DIR}/docs/velmo.h2m
    COMMENT "Making the man page velmo.1 from velmo --help"
    VERBATIM)
  add_custom_target(velmo_man ALL DEPENDS ${VELMO_MAN}.gz)
  install(FILES ${VELMO_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "velmo: help2man is missing, so no man page (bash tools/deps.sh installs it)")
endif()
# The Python module velmo-plot needs, where bin/velmo-plot looks for it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/velmo DESTINATION ${CMAKE_INSTALL_DATADIR}/velmo/python
        PATTERN __pycache__ EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The velmo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "intranuclear cascade and evaporation for n, p and alpha reactions on a nucleus")
set(CPACK_PACKAGE_DESCRIPTION
    "velmo is a batch Monte Carlo program: for each incident energy of its deck it gives\n\
nonelastic and production cross-sections, emission spectra, angular distributions,\n\
residual-nuclide yields and the recoil spectrum. velmo-plot draws them (Python 3 with\n\
numpy and matplotlib).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries the program links (the C++ runtime; OpenMPI's in an MPI build), found by
# dpkg-shlibdeps; the plot tool's Python only recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-numpy, python3-matplotlib")
set(CPACK_STRIP_FILES ON)
include(CPack)

if(VELMO_TESTS)
  # The package made by cpack in a scratch folder of its own, unpacked without root rights into a
  # scratch root, where the program runs and the man page is.
  add_test(NAME Package.DebInstallsAndRuns
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/package_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR})
  set_tests_properties(Package.DebInstallsAndRuns PROPERTIES TIMEOUT 600)
endif()
