# kelvara-units: the unit lists of a text's sentences, as the front end and
# unit selection make them, against an inventory or an index of every unit
# asked for.
add_executable(kelvara-units ${CMAKE_SOURCE_DIR}/tools/units.cpp)
target_link_libraries(kelvara-units PRIVATE kelvara_engine)
set_target_properties(kelvara-units PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
