# Runs at install time, after the data directory is copied. The installed
# morvent.cfg names the installed voice directory: under the prefix in force
# now and without DESTDIR, since a staged tree is meant to end up there.
set(kelvara_data "${CMAKE_INSTALL_PREFIX}/kelvara/data/")
# A relative --prefix is taken from where the install runs; the engine would
# read a relative INVPATH from wherever it is started.
get_filename_component(kelvara_voices "${kelvara_data}voices" ABSOLUTE)
file(READ "${KELVARA_BUILD_DATA_DIR}morvent.cfg" kelvara_cfg)
string(REGEX REPLACE "(^|\n)INVPATH=[^\n]*" "\\1INVPATH=@KELVARA_VOICE_DIR@" kelvara_cfg "${kelvara_cfg}")
string(REPLACE "@KELVARA_VOICE_DIR@" "${kelvara_voices}/" kelvara_cfg "${kelvara_cfg}")
set(kelvara_cfg_file "$ENV{DESTDIR}${kelvara_data}morvent.cfg")
message(STATUS "Installing: ${kelvara_cfg_file}")
file(WRITE "${kelvara_cfg_file}" "${kelvara_cfg}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kelvara_cfg_file}")

# The programs read the data directory of the configured prefix without -p.
get_filename_component(kelvara_here "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
get_filename_component(kelvara_configured "${KELVARA_CONFIGURED_PREFIX}" ABSOLUTE)
if(NOT kelvara_here STREQUAL kelvara_configured)
  message(STATUS "kelvara: installed under ${kelvara_here}, but the programs look for their data in "
                 "${kelvara_configured}/kelvara/data/: give them -p ${kelvara_here}/kelvara/data/, or configure "
                 "with -DCMAKE_INSTALL_PREFIX=${kelvara_here}")
endif()

# The waveform voices come with the data when the build made them.
set(kelvara_unbuilt "")
foreach(voice female male)
  if(NOT EXISTS "${KELVARA_BUILD_DATA_DIR}voices/${voice}.ind")
    list(APPEND kelvara_unbuilt ${voice})
  endif()
endforeach()
list(LENGTH kelvara_unbuilt kelvara_count)
if(kelvara_count GREATER 0)
  set(kelvara_what "voice")
  if(kelvara_count GREATER 1)
    set(kelvara_what "voices")
  endif()
  list(JOIN kelvara_unbuilt " and " kelvara_unbuilt)
  message(STATUS "kelvara: waveform ${kelvara_what} ${kelvara_unbuilt} not installed: "
                 "not built (the build makes them where mbrola and its voices de1 and de2 are installed)")
endif()
