# The normaliser's word lists are read as they stand; the build checks them,
# so that a list a linguist edited by hand fails here rather than at run time.
add_executable(kelvara-wordlists-check ${CMAKE_SOURCE_DIR}/tools/wordlists_check.cpp)
target_link_libraries(kelvara-wordlists-check PRIVATE kelvara_engine)
set_target_properties(kelvara-wordlists-check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/wordlists-checked.stamp
  COMMAND kelvara-wordlists-check ${CMAKE_SOURCE_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/wordlists-checked.stamp
  DEPENDS kelvara-wordlists-check ${CMAKE_SOURCE_DIR}/data/morvent.wls ${CMAKE_SOURCE_DIR}/data/morvent.akr
  COMMENT "Checking the normaliser's word lists")
list(APPEND KELVARA_DATA_OUTPUTS ${CMAKE_BINARY_DIR}/wordlists-checked.stamp)
