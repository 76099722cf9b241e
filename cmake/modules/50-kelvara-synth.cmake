# kelvara-synth: the waveform driver of the engine's processing interface.
add_executable(kelvara-synth ${CMAKE_SOURCE_DIR}/tools/kelvara-synth/kelvara_synth.cpp)
target_link_libraries(kelvara-synth PRIVATE kelvara_engine)
