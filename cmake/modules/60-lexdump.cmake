# A reading aid: the lexical product or the word module's text of German text.
add_executable(kelvara-lexdump ${CMAKE_SOURCE_DIR}/tools/lexdump/lexdump.cpp)
target_link_libraries(kelvara-lexdump PRIVATE kelvara_engine)
