# The letter-to-sound rules: the readable source is checked and written in
# its stored (byte-substituted) form into the build's data directory.
add_executable(rulecode ${CMAKE_SOURCE_DIR}/tools/rulecode.cpp)
target_link_libraries(rulecode PRIVATE kelvara_engine)

set(KELVARA_RULES_SOURCE ${CMAKE_SOURCE_DIR}/data/rules/morvent.scr.src)
add_custom_command(
  OUTPUT ${KELVARA_DATA_DIR}morvent.scr
  COMMAND rulecode ${KELVARA_RULES_SOURCE} ${KELVARA_DATA_DIR}morvent.scr
  DEPENDS rulecode ${KELVARA_RULES_SOURCE} ${CMAKE_BINARY_DIR}/data/.staged
  COMMENT "Writing the letter-to-sound rules morvent.scr")
list(APPEND KELVARA_DATA_OUTPUTS ${KELVARA_DATA_DIR}morvent.scr)

# The evaluation program (run by hand, not a test).
add_executable(evaluate ${CMAKE_SOURCE_DIR}/tools/evaluate.cpp)
target_link_libraries(evaluate PRIVATE kelvara_engine)
