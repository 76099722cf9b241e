# What `cmake --install` puts under the prefix. Every destination is relative,
# so a prefix given at install time (--prefix) wins over the configured one,
# and DESTDIR stages the whole tree.
#   bin/                   kelvara and the tools meant for users
#   lib/, include/kelvara/ the engine for other programs, with its package
#                          configuration in lib/cmake/kelvara/
#   kelvara/data/          the data directory; its morvent.cfg names the
#                          installed voice directory
#   share/man/man1/        the manual pages of kelvara and kelvara-synth
#   share/doc/kelvara/     the licence
# The programs look for their data under the prefix configured with
# -DCMAKE_INSTALL_PREFIX (default /usr/local); an install under another
# --prefix needs -p, and says so.
set(KELVARA_INSTALL_DATADIR kelvara/data)
set(KELVARA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelvara)

install(TARGETS kelvara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kelvara-synth)
  install(TARGETS kelvara-synth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The build's data directory as the programs read it. The readable sources
# that the build compiles (lexicon/, rules/) stay behind, and so does the
# build's morvent.cfg, which names the build's voice directory.
install(DIRECTORY ${KELVARA_DATA_DIR} DESTINATION ${KELVARA_INSTALL_DATADIR}
  PATTERN ".staged" EXCLUDE
  PATTERN ".keep" EXCLUDE
  PATTERN "*.in" EXCLUDE
  REGEX "/data/(lexicon|rules)$" EXCLUDE
  REGEX "/data/morvent\\.cfg$" EXCLUDE)
install(CODE "set(KELVARA_BUILD_DATA_DIR \"${KELVARA_DATA_DIR}\")")
install(CODE "set(KELVARA_CONFIGURED_PREFIX \"${CMAKE_INSTALL_PREFIX}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_data.cmake)

install(FILES ${CMAKE_SOURCE_DIR}/man/kelvara.1 ${CMAKE_SOURCE_DIR}/man/kelvara-synth.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The engine library and its public headers, as the package kelvara with the
# target kelvara::engine.
set_target_properties(kelvara_engine PROPERTIES EXPORT_NAME engine)
install(TARGETS kelvara_engine EXPORT kelvaraTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${KELVARA_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvara)
install(EXPORT kelvaraTargets NAMESPACE kelvara:: DESTINATION ${KELVARA_INSTALL_CMAKEDIR})
include(CMakePackageConfigHelpers)
file(WRITE ${CMAKE_BINARY_DIR}/package/kelvaraConfig.cmake
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/kelvaraTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/kelvaraConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/kelvaraConfig.cmake
              ${CMAKE_BINARY_DIR}/package/kelvaraConfigVersion.cmake
        DESTINATION ${KELVARA_INSTALL_CMAKEDIR})

# The install, tried as a packager would (tests/install/).
if(KELVARA_TESTS)
set(KELVARA_SYNTH_SOURCES "")
if(TARGET kelvara-synth)
  get_target_property(synth_dir kelvara-synth SOURCE_DIR)
  get_target_property(synth_sources kelvara-synth SOURCES)
  foreach(src ${synth_sources})
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${synth_dir})
    list(APPEND KELVARA_SYNTH_SOURCES ${src})
  endforeach()
endif()
list(JOIN KELVARA_SYNTH_SOURCES "|" synth_sources)
list(JOIN KELVARA_PUBLIC_HEADERS "|" public_headers)
add_test(NAME install
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DKELVARA=$<TARGET_FILE:kelvara>
    -DCONFIGURED_PREFIX=${CMAKE_INSTALL_PREFIX}
    -DBINDIR=${CMAKE_INSTALL_BINDIR}
    -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
    -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
    "-DPUBLIC_HEADERS=${public_headers}"
    -DCXX=${CMAKE_CXX_COMPILER}
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    "-DSYNTH_SOURCES=${synth_sources}"
    -P ${CMAKE_SOURCE_DIR}/tests/install/check_install.cmake)
set_tests_properties(install PROPERTIES TIMEOUT 600)
endif()
