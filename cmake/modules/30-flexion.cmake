# The inflection rules: data/morvent.flx compiled into morvent.scf of the
# build's data directory.
add_executable(flexion_compile ${CMAKE_SOURCE_DIR}/tools/flexion_compile.cpp)
target_link_libraries(flexion_compile PRIVATE kelvara_engine)

add_custom_command(
  OUTPUT ${KELVARA_DATA_DIR}morvent.scf
  COMMAND flexion_compile ${KELVARA_DATA_DIR} morvent
  DEPENDS flexion_compile ${CMAKE_SOURCE_DIR}/data/morvent.flx ${CMAKE_BINARY_DIR}/data/.staged
  COMMENT "Compiling the inflection rules morvent.scf")
list(APPEND KELVARA_DATA_OUTPUTS ${KELVARA_DATA_DIR}morvent.scf)
