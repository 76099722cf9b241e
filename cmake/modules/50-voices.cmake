# The German voices "female" and "male": every unit of data/units/german.units
# recorded through mbrola from its voices de1 and de2 and written as an
# inventory into the build's voice directory. mbrola's voices may only be
# used through mbrola, so nothing derived from them is committed: without
# mbrola or a voice the build skips that voice and says so once.
add_library(kelvara_voice_tools STATIC
  ${CMAKE_SOURCE_DIR}/tools/voice/unit_recording.cpp
  ${CMAKE_SOURCE_DIR}/tools/voice/mbrola_render.cpp
  ${CMAKE_SOURCE_DIR}/tools/voice/speech_measure.cpp)
target_include_directories(kelvara_voice_tools PUBLIC ${CMAKE_SOURCE_DIR}/tools/voice ${CMAKE_SOURCE_DIR}/tools/inventory)
target_link_libraries(kelvara_voice_tools PUBLIC kelvara_engine)
add_executable(kelvara-record-voice ${CMAKE_SOURCE_DIR}/tools/voice/record_voice.cpp)
target_link_libraries(kelvara-record-voice PRIVATE kelvara_voice_tools)
# Rendered speech against its phoneme file and against mbrola's rendering.
add_executable(kelvara-speech-compare ${CMAKE_SOURCE_DIR}/tools/voice/speech_compare.cpp)
target_link_libraries(kelvara-speech-compare PRIVATE kelvara_voice_tools)

set(KELVARA_MBROLA_VOICES /usr/share/mbrola CACHE PATH "Directory of the installed MBROLA voices")
find_program(KELVARA_MBROLA mbrola)
set(KELVARA_UNIT_LIST ${CMAKE_SOURCE_DIR}/data/units/german.units)
set(KELVARA_RECORDED_VOICES "")
set(skipped "")
# The units are stored through the inverse of the output's default
# preemphasis (0.4), so that the synthesis gives back mbrola's spectrum, and
# raised to mbrola's level; voiced periods lie on the recording pitch's grid.
set(KELVARA_VOICE_SHAPING -e 0.4 -g 2.3)
# voice : mbrola voice : flat recording pitch in Hz. Each voice is
# recorded below its speaking pitch, low enough for mbrola's pulses, lead-in
# and ringing together, to overlap little or not at all in one whole-sample
# period (de1 177.78 Hz, 90 samples; de2 64 Hz, 250 samples): where they
# overlap, at a recording pitch near the speaking one, a lowered pitch cut
# the ringing short and a moved one lost the first formant. de1 lower still
# (145.45 Hz) came closer yet, but clicked at joins. The marks go a little after
# the pulse's peak (inventory_writer -a), so that the window around each
# mark holds the whole pulse, and the units are raised less (-g) to keep
# mbrola's level. Whole-sample periods, as mbrola renders a flat pitch, keep
# the units periodic.
# The fourth field holds the recorder's options for that voice, the fifth
# the writer's, commas for blanks: de2's liquids and vowels come closer to
# its running speech recorded after a sound (tools/voice/record_voice.cpp);
# de1's do not.
foreach(entry female:de1:177.7778::-a,0.06,-g,-0.6 male:de2:64:-l,-f,n:-a,0.06,-g,1)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 voice)
  list(GET parts 1 source)
  list(GET parts 2 pitch)
  list(LENGTH parts fields)
  set(options "")
  if(fields GREATER 3)
    list(GET parts 3 options)
    string(REPLACE "," ";" options "${options}")
  endif()
  set(writer_options "")
  if(fields GREATER 4)
    list(GET parts 4 writer_options)
    string(REPLACE "," ";" writer_options "${writer_options}")
  endif()
  set(database ${KELVARA_MBROLA_VOICES}/${source}/${source})
  if(NOT KELVARA_MBROLA)
    list(APPEND skipped "${voice} (mbrola is not installed)")
  elseif(NOT EXISTS ${database})
    list(APPEND skipped "${voice} (the mbrola voice ${source} is not installed)")
  else()
    set(work ${CMAKE_BINARY_DIR}/voice-recording/${voice})
    add_custom_command(
      OUTPUT ${KELVARA_VOICE_DIR}${voice}.ind
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${work}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
      COMMAND kelvara-record-voice ${options} ${database} ${pitch} ${KELVARA_UNIT_LIST} ${work}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVARA_VOICE_DIR}
      COMMAND inventory_writer -r 16000 -f ${pitch} ${KELVARA_VOICE_SHAPING} ${writer_options} ${work}/units.lst ${KELVARA_VOICE_DIR} ${voice}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${work}
      # Only what the recording reads: a lexicon or rule change leaves it.
      DEPENDS kelvara-record-voice inventory_writer ${KELVARA_UNIT_LIST} ${database}
      COMMENT "Recording the voice ${voice} from mbrola's ${source}")
    list(APPEND KELVARA_DATA_OUTPUTS ${KELVARA_VOICE_DIR}${voice}.ind)
    list(APPEND KELVARA_RECORDED_VOICES ${voice})
  endif()
endforeach()
if(skipped)
  string(REPLACE ";" ", " skipped "${skipped}")
  message(STATUS "kelvara: waveform voices skipped: ${skipped}; tools/install-mbrola installs mbrola and its voices")
endif()

# Closes the units the selection asks for into the voices' unit list
# (tools/voice/derive-units.sh); the build itself only reads the list.
add_executable(kelvara-unit-list ${CMAKE_SOURCE_DIR}/tools/voice/unit_list.cpp)
target_link_libraries(kelvara-unit-list PRIVATE kelvara_engine)

# The recording runs in every build, the sanitizer build too: its tools are
# optimised there as well, so that the voices take a minute, not ten.
foreach(tool kelvara_voice_tools kelvara-record-voice inventory_writer)
  target_compile_options(${tool} PRIVATE -O2)
endforeach()
