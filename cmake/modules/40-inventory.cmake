# The inventory tools, and two small synthetic voices made by them from
# generated signals for the tests: "synta" at 16 kHz (also with a mu-law
# signal file) and "syntb" at 8 kHz, in the build's synthetic-voices/.
foreach(tool inventory_writer inventory_decoder synthetic_voice)
  add_executable(${tool} ${CMAKE_SOURCE_DIR}/tools/inventory/${tool}.cpp)
  target_link_libraries(${tool} PRIVATE kelvara_engine)
endforeach()

set(KELVARA_SYNTHETIC_VOICES ${CMAKE_BINARY_DIR}/synthetic-voices/)
foreach(voice_rate synta:16000:-m syntb:8000:)
  string(REPLACE ":" ";" parts "${voice_rate}")
  list(GET parts 0 voice)
  list(GET parts 1 rate)
  list(LENGTH parts n)
  set(flags "")
  if(n GREATER 2)
    list(GET parts 2 flags)
  endif()
  add_custom_command(
    OUTPUT ${KELVARA_SYNTHETIC_VOICES}${voice}.ind ${KELVARA_SYNTHETIC_VOICES}${voice}.lst
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVARA_SYNTHETIC_VOICES}
    COMMAND synthetic_voice ${KELVARA_SYNTHETIC_VOICES} ${voice} ${rate}
    COMMAND inventory_writer ${flags} -l ${KELVARA_SYNTHETIC_VOICES}${voice}.lst
            ${KELVARA_SYNTHETIC_VOICES}${voice}.units ${KELVARA_SYNTHETIC_VOICES} ${voice}
    DEPENDS synthetic_voice inventory_writer
    COMMENT "Writing the synthetic voice ${voice}")
  list(APPEND KELVARA_TEST_DATA_OUTPUTS ${KELVARA_SYNTHETIC_VOICES}${voice}.ind)
endforeach()
