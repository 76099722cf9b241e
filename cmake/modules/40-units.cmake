# kelvara-units: the unit lists of a text's sentences, as the front end and
# unit selection make them, against an inventory or an index of every unit
# asked for.
add_executable(kelvara-units ${CMAKE_SOURCE_DIR}/tools/units.cpp)
target_link_libraries(kelvara-units PRIVATE kelvara_engine)
set_target_properties(kelvara-units PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The units that German prose asks for, from a fixed sample of fortunes-de
# when that package is installed: "name kind" per line, the set a voice
# records to hold every unit its sentences look up.
set(KELVARA_PROSE_UNITS ${CMAKE_BINARY_DIR}/prose-units.txt)
if(EXISTS /usr/share/games/fortunes/de)
  add_custom_command(
    OUTPUT ${KELVARA_PROSE_UNITS}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/prose-sample.sh 100 > ${CMAKE_BINARY_DIR}/prose-sample.txt
    COMMAND kelvara-units --data ${KELVARA_DATA_DIR} --asked ${KELVARA_PROSE_UNITS} < ${CMAKE_BINARY_DIR}/prose-sample.txt > /dev/null
    DEPENDS kelvara-units ${CMAKE_SOURCE_DIR}/tools/prose-sample.sh
    COMMENT "Listing the units that German prose asks for")
  add_custom_target(prose_units ALL DEPENDS ${KELVARA_PROSE_UNITS})
  add_dependencies(prose_units kelvara_data)
endif()
