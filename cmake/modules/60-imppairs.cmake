# The tool that lists the MBROLA writer's sound names, for
# tools/imppairs/make-imppairs (run by hand where mbrola and its German
# voices are installed; data/imppairs.xxx holds its committed result).
add_executable(kelvara-mbrola-names ${CMAKE_SOURCE_DIR}/tools/imppairs/mbrola_names.cpp)
target_link_libraries(kelvara-mbrola-names PRIVATE kelvara_engine)
