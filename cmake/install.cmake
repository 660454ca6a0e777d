# cmake --install BUILD --prefix P: the program and the plot tool in P/bin; the README, the
# documents of docs/ (with the figures they show) and the example decks in P/share/doc/velmo, laid
# out as in the source tree so that the links between them still lead somewhere.
include(GNUInstallDirs)
install(TARGETS velmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/velmo-plot DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

if(VELMO_TESTS)
  # The build installed into a prefix of its own (two ctest runs can run side by side): every
  # file is in its place, and the installed program runs.
  foreach(check IN ITEMS Layout Version ExampleDeck)
    add_test(NAME Install.${check}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/install_test.sh ${check}
                     ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                     $<TARGET_FILE:velmo>)
  endforeach()
endif()
